#!/usr/bin/env bash
# The note appears centred, frameless, 245 x 139 pixels at 96 dpi and yellow,
# and the program prints nothing.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_kleevo
wait_until 10 window_of_pid "$KLEEVO_PID" || fail "no note window appeared"
note=$(window_of_pid "$KLEEVO_PID")
sleep 0.5 # let the window manager settle the position

read -r x y w h < <(geometry_of "$note")
expect_eq "$w x $h" "245 x 139" "note size"
expect_eq "$x,$y" "$(((1280 - 245) / 2)),$(((800 - 139) / 2))" "note position (centred)"
extents=$(xprop -id "$note" _NET_FRAME_EXTENTS | sed 's/.*= //')
expect_eq "$extents" "0, 0, 0, 0" "frame extents (no title bar)"
xprop -id "$note" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY ||
    fail "the note is not a tool window (it would get a taskbar button)"
expect_eq "$(pixel_at $((x + 120)) $((y + 90)))" "255,255,0" "background colour"

kill -0 "$KLEEVO_PID" || fail "the program ended by itself"
expect_quiet_stderr
echo "ok"
