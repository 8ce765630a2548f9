#!/usr/bin/env bash
# The note resizes by its thin frame, from a corner and from the edges, the window system doing
# the resize as it would for any framed window, and lays itself out for its new size. Run under
# each window manager (XSESSION_WM).
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_note
note=$NOTE
# With "flood": all the while, 100,000 made-up reports a second that the note is one pixel large
# (KLEEVO_X11_FORGE names kleevo-x11-forge); the toolkit folds the real reports of the resize
# into them.
if [ "${1-}" = flood ]; then
    [ -x "${KLEEVO_X11_FORGE-}" ] || fail "KLEEVO_X11_FORGE must name kleevo-x11-forge"
    "$KLEEVO_X11_FORGE" configure "$note" 100000 600 >/dev/null &
    E2E_PIDS+=("$!")
fi

# "x y width height" of the note, and whether it is $1.
geometry_is() { [ "$(geometry_of "$note")" = "$1" ]; }

# Presses at (from_x, from_y) and drags by (dx, dy) in five steps, waiting after each for the
# note to take the geometry $5 computes for that step (a command printing "x y width height" for
# the step's dx and dy), so that every motion lands on the note the step before left.
drag() {
    local fx=$1 fy=$2 dx=$3 dy=$4 along=$5 s
    xdotool mousemove "$fx" "$fy" mousedown 1
    for s in 1 2 3 4 5; do
        xdotool mousemove $((fx + dx * s / 5)) $((fy + dy * s / 5))
        wait_for "step $s of the resize" -- geometry_is "$("$along" $((dx * s / 5)) $((dy * s / 5)))" || break
    done
    xdotool mouseup 1
}
expect_geometry() {
    wait_for "the note at $1" -- geometry_is "$1" ||
        fail "$2: the note is at $(geometry_of "$note"), expected $1"
}
by_corner() { echo "$x $y $((w + $1)) $((h + $2))"; }
by_left() { echo "$((x + $1)) $y $((w - $1)) $h"; }
by_top() { echo "$x $((y + $2)) $w $((h - $2))"; }

read -r x y w h < <(geometry_of "$note")
drag $((x + w - 1)) $((y + h - 1)) 100 50 by_corner
expect_geometry "$x $y $((w + 100)) $((h + 50))" "bottom-right corner"
w=$((w + 100)) h=$((h + 50))
drag "$x" $((y + h / 2)) -50 0 by_left
expect_geometry "$((x - 50)) $y $((w + 50)) $h" "left edge"
x=$((x - 50)) w=$((w + 50))
drag $((x + 100)) "$y" 0 -40 by_top
expect_geometry "$x $((y - 40)) $w $((h + 40))" "top edge"
# Laid out for the size it has now, not the one it started with: the star keeps its place at the
# right edge. (Where the toolkit missed the resizes, the press lands on the strip.)
y=$((y - 40)) h=$((h + 40))
wait_still "$note"
[ -z "${KLEEVO_RESIZE_SHOT-}" ] || import -window root "$KLEEVO_RESIZE_SHOT"
xdotool mousemove $((x + w - 28)) $((y + 5)) click 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" ||
    fail "the star at the resized note's right edge opened no dialog"
expect_quiet_stderr
echo "ok"
