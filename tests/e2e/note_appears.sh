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
# No title bar or border: once the window manager has put the note in a frame of its own, the
# frame is the note's rectangle, and the frame extents are 0 where it publishes them (KWin
# publishes none for a window it draws nothing around).
frameless() {
    local frame
    frame=$(frame_of "$note")
    [ "$frame" != $((note)) ] && [ "$(geometry_of "$frame")" = "$(geometry_of "$note")" ] || return 1
    ! xprop -id "$note" _NET_FRAME_EXTENTS | grep -q = || [ "$(frame_extents_of "$note")" = "0 0 0 0" ]
}
wait_for "the window manager to frame the note with nothing around it" -- frameless ||
    fail "a frame around the note: $(geometry_of "$(frame_of "$note")") around $(geometry_of "$note"), $(xprop -id "$note" _NET_FRAME_EXTENTS)"
# A tool window, which gets no taskbar button; under KWin a toolbar, which KWin treats the same
# but maps without weighing it against its focus-stealing prevention (docs/platforms.md).
type=_NET_WM_WINDOW_TYPE_UTILITY
[ "${XSESSION_WM-}" != kwin_x11 ] || type=_NET_WM_WINDOW_TYPE_TOOLBAR
xprop -id "$note" _NET_WM_WINDOW_TYPE | grep -q "$type" ||
    fail "the note is not typed $type (it would get a taskbar button): $(xprop -id "$note" _NET_WM_WINDOW_TYPE)"
expect_colour $((x + 120)) $((y + 90)) 255,255,0 "the note's background"

kill -0 "$KLEEVO_PID" || fail "the program ended by itself"
expect_quiet_stderr
echo "ok"
