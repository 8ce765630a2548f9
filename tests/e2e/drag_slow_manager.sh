#!/usr/bin/env bash
# A drag by the strip under a window manager that carries out each move 150 ms after it was asked
# for (kleevo-x11-slow-manager, as a busy one does), at the session's scale (QT_SCALE_FACTOR): the
# pointer goes on while the note's last moves are still to be done, and the note must end where
# the pointer took it, not ahead of it by the part of a move not yet done when the pointer moved.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
scale=${QT_SCALE_FACTOR:-1}
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-drag-slow-$scale-failure.png}

"$KLEEVO_X11_SLOW_MANAGER" 150 >"$E2E_DIR/manager.out" 2>&1 &
E2E_PIDS+=("$!")
wait_for "the stand-in to manage the screen" -- grep -q managing "$E2E_DIR/manager.out" ||
    fail "the stand-in window manager did not start: $(cat "$E2E_DIR/manager.out")"

start_note
wait_still "$NOTE"
read -r x y < <(corner_of "$NOTE")
# Across the strip's middle, well left of the star and cross.
px=$((x + 30)) py=$((y + $(awk -v s="$scale" 'BEGIN {print int(6 * s)}')))
# Right and down in steps of 4 device pixels, one after the other, none waiting for the note:
# then up and left, back over part of the way.
xdotool mousemove "$px" "$py" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((px + 4 * step)) $((py + 4 * step))
done
for step in 1 2 3; do
    xdotool mousemove $((px + 40 - 4 * step)) $((py + 40 - 2 * step))
done
xdotool mouseup 1
to_x=$((x + 28)) to_y=$((y + 34))
wait_still "$NOTE"
# The toolkit's places come in whole logical pixels: at 150 % the press may land a device pixel
# off the one the pointer was put on.
within_a_pixel "$NOTE" "$to_x" "$to_y" ||
    fail "the drag left the note at $(corner_of "$NOTE"), expected $to_x $to_y (from $x $y)"
echo "at $scale x: dragged from $x $y to $(corner_of "$NOTE")"
expect_quiet_stderr
