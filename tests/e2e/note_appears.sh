#!/usr/bin/env bash
# The note appears centred, frameless, 245 x 139 pixels at 96 dpi and yellow,
# and the program prints nothing.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_note
note=$NOTE
x=$(((1280 - 245) / 2)) y=$(((800 - 139) / 2))
wait_for "the note centred" -- at "$note" "$x" "$y" ||
    fail "note position: expected $x,$y (centred), got $(corner_of "$note")"
read -r _ _ w h < <(geometry_of "$note")
expect_eq "$w x $h" "245 x 139" "note size"
frameless() { [ "$(frame_extents_of "$note")" = "0 0 0 0" ] && xprop -id "$note" _NET_FRAME_EXTENTS | grep -q =; }
wait_for "the window manager's frame extents of 0" -- frameless ||
    fail "frame extents (no title bar): $(xprop -id "$note" _NET_FRAME_EXTENTS)"
xprop -id "$note" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY ||
    fail "the note is not a tool window (it would get a taskbar button)"
expect_colour $((x + 120)) $((y + 90)) 255,255,0 "the note's background"

kill -0 "$KLEEVO_PID" || fail "the program ended by itself"
expect_quiet_stderr
echo "ok"
