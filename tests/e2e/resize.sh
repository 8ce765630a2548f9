#!/usr/bin/env bash
# The note resizes by its thin frame, from a corner and from the edges, the
# window system doing the resize as it would for any framed window.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_kleevo
wait_until 10 window_of_pid "$KLEEVO_PID" || fail "no note window"
note=$(window_of_pid "$KLEEVO_PID")
sleep 0.5

# Presses at (from_x, from_y) and drags by (dx, dy) in five steps.
drag() {
    local fx=$1 fy=$2 dx=$3 dy=$4 s
    xdotool mousemove "$fx" "$fy" mousedown 1
    sleep 0.1
    for s in 1 2 3 4 5; do
        xdotool mousemove $((fx + dx * s / 5)) $((fy + dy * s / 5))
        sleep 0.05
    done
    xdotool mouseup 1
}
expect_geometry() {
    wait_until 3 sh -c "[ \"\$(xwininfo -id $note | awk '/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4} /Width:/ {w=\$2} /Height:/ {h=\$2} END {print x, y, w, h}')\" = '$1' ]" ||
        fail "$2: the note is at $(geometry_of "$note"), expected $1"
}

read -r x y w h < <(geometry_of "$note")
drag $((x + w - 1)) $((y + h - 1)) 100 50
expect_geometry "$x $y $((w + 100)) $((h + 50))" "bottom-right corner"
w=$((w + 100)) h=$((h + 50))
drag "$x" $((y + h / 2)) -50 0
expect_geometry "$((x - 50)) $y $((w + 50)) $h" "left edge"
x=$((x - 50)) w=$((w + 50))
drag $((x + 100)) "$y" 0 -40
expect_geometry "$x $((y - 40)) $w $((h + 40))" "top edge"
expect_quiet_stderr
echo "ok"
