#!/usr/bin/env bash
# Pointing at the window to stick to, and finding it again, on Windows: in the dialog of
# kleevo.exe, the pick button pressed and dragged onto notepad chooses notepad in the chooser, and
# Apply sticks the note to it; notepad moved, the note follows. With "Find it again" ticked,
# notepad closed hides the note, and a new notepad brings it back at its offset.
#
#   tests/support/with-xsession.sh tests/wine-e2e/pick_notepad.sh
#
# Environment: KLEEVO_STAGE (the folder scripts/build-windows.sh stages kleevo.exe in),
# KLEEVO_KEEPALIVE (wine_keepalive.exe of the same build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/win32/wine-session.sh
source "$here/../win32/wine-session.sh"
# shellcheck source=tests/support/wait.sh
source "$here/../support/wait.sh"

stage=${KLEEVO_STAGE:?the folder with kleevo.exe}
[ -f "$stage/kleevo.exe" ] || { echo "no kleevo.exe in $stage (scripts/build-windows.sh makes it)" >&2; exit 1; }
fail() {
    echo "FAIL: $*" >&2
    [ -n "${WINE_SESSION_DIR-}" ] && import -window root "$WINE_SESSION_DIR/failure.png" 2>/dev/null &&
        cp "$WINE_SESSION_DIR/failure.png" /tmp/kleevo-wine-pick-failure.png && echo "screenshot: /tmp/kleevo-wine-pick-failure.png" >&2
    exit 1
}
trap wine_session_stop EXIT
wine_session_start "${KLEEVO_KEEPALIVE:?wine_keepalive.exe}" 96 || fail "no Wine session"
unset WINEPATH

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }
corner_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}
at() { [ "$(corner_of "$1")" = "$2 $3" ]; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$1"; }
moved_from() { [ "$(corner_of "$1")" != "$2 $3" ]; }

wine notepad </dev/null >/dev/null 2>&1 &
wait_for "notepad" -- window_named "Untitled - Notepad" || fail "notepad did not show"
notepad=$(window_named "Untitled - Notepad")
xdotool windowmove "$notepad" 40 40
wait_for "notepad in its place" -- at "$notepad" 40 40 || true

wine "$stage/kleevo.exe" </dev/null >"$WINE_SESSION_DIR/kleevo.out" 2>"$WINE_SESSION_DIR/kleevo.err" &
wait_for "the note" -- window_named Kleevo || fail "the note did not show"
note=$(window_named Kleevo)
# Painted, not just mapped: its yellow well inside.
painted() {
    local x y
    read -r x y < <(corner_of "$note")
    import -window root -crop 1x1+$((x + 120))+$((y + 90)) "$WINE_SESSION_DIR/pixel.png" 2>/dev/null
    [ "$(convert "$WINE_SESSION_DIR/pixel.png" -format '%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],%[fx:int(255*p{0,0}.b)]' info:)" = 255,255,0 ]
}
wait_for "the note's first paint" -- painted || fail "the note is not painted"
# The star: the left half of the picture at the top right of the 245-pixel-wide note.
read -r nx ny < <(corner_of "$note")
xdotool mousemove $((nx + 220)) $((ny + 6)) click 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" || fail "the star opened no dialog"
dialog=$(window_named "Kleevo Note Configuration")
xdotool windowmove "$dialog" 700 40
wait_for "the dialog out of the way" -- at "$dialog" 700 40 || true
# Wine draws the frame and caption inside the dialog's X window: where its client area starts.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
frame=$(((WIDTH - 298) / 2))
caption=$((HEIGHT - 143 - frame))
dx=$((X + frame))
dy=$((Y + caption))

chooser_text() {
    import -window root -crop 180x18+$((dx + 98))+$((dy + 3)) "$WINE_SESSION_DIR/chooser.png" 2>/dev/null
    convert "$WINE_SESSION_DIR/chooser.png" -threshold 50% -format '%#' info:
}
before=$(chooser_text)
# Pressed on the pick button, dragged onto notepad, released there.
xdotool mousemove $((dx + 168)) $((dy + 125)) mousedown 1
xdotool mousemove 150 150 mousemove 200 200 mouseup 1
chooser_changed() { [ "$(chooser_text)" != "$before" ]; }
wait_for "the chooser to show the window picked" -- chooser_changed ||
    fail "the pick changed nothing in the chooser"

# Apply with "## Not Sticky ##" still in the chooser would follow nothing: following notepad
# shows that the pick chose it.
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
dialog_hidden() { hidden "$dialog"; }
wait_for "the dialog to close" -- dialog_hidden || fail "Apply did not close the dialog"
read -r nx ny < <(corner_of "$note")
xdotool windowmove "$notepad" 100 80
wait_for "the note to follow notepad" -- at "$note" $((nx + 60)) $((ny + 40)) ||
    fail "the note is at $(corner_of "$note"), not $((nx + 60)) $((ny + 40)): it did not follow the window picked"

# Find it again: ticked, and applied.
read -r nx ny < <(corner_of "$note")
xdotool mousemove $((nx + 220)) $((ny + 6)) click 1
wait_for "the dialog" -- viewable "$dialog" || fail "the star did not open the dialog again"
xdotool mousemove $((dx + 8)) $((dy + 125)) click 1
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
wait_for "the dialog to close" -- dialog_hidden || fail "Apply did not close the dialog"
read -r nx ny < <(corner_of "$note")
read -r px py < <(corner_of "$notepad")
# Closed as its close box does: notepad gets WM_CLOSE and ends.
wmctrl -i -c "$notepad"
wait_for "the note to hide with notepad gone" -- hidden "$note" ||
    fail "the note did not hide when notepad closed"
wine notepad </dev/null >/dev/null 2>&1 &
wait_for "notepad again" -- window_named "Untitled - Notepad" || fail "notepad did not show again"
again=$(window_named "Untitled - Notepad")
wait_for "the note back with notepad" -- viewable "$note" ||
    fail "the note did not come back with the new notepad"
read -r ax ay < <(corner_of "$again")
wait_for "the note at its offset from the new notepad" -- at "$note" $((nx - px + ax)) $((ny - py + ay)) ||
    fail "the note came back at $(corner_of "$note"), not $((nx - px + ax)) $((ny - py + ay))"
echo "ok"
