#!/usr/bin/env bash
# Another client destroys the note's own window while the display stays up: the program ends at
# once with one line of its own on stderr and a failure status, as when the display goes away,
# neither hanging nor dumping core nor leaving the toolkit's messages. Run under with-xsession.sh;
# KLEEVO_X11_WINDOWS names the tool that destroys the window. The argument is what is open:
#   note     the note alone, unattached
#   dialog   the note attached and following, with the dialog open over it
#   killed   the note alone, and the client killed through its window (XKillClient, as
#            `xdotool windowkill` does): the server closes the program's connection
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
[ -x "${KLEEVO_X11_WINDOWS-}" ] || fail "KLEEVO_X11_WINDOWS must name kleevo-x11-windows"

start_note
case "${1-}" in
note | killed) ;;
dialog)
    start_term "Doomed Note Term" 100 100
    attach_to "Doomed Note Term"
    open_dialog
    ;;
*) fail "usage: ${0##*/} note|dialog" ;;
esac

if [ "$1" = killed ]; then
    xdotool windowkill "$NOTE" || fail "could not kill the note's client"
    expect_ended_with_one_line "its connection was killed" \
        "kleevo: another program cut the note's connection to the X display \"$DISPLAY\"\$"
else
    "$KLEEVO_X11_WINDOWS" --destroy "$NOTE" || fail "could not destroy the note's window"
    expect_ended_with_one_line "its window went" "kleevo: the note window was destroyed by another program"
fi
