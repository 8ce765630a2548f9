#!/usr/bin/env bash
# The X server goes away under the program: it ends at once with one line on stderr and a
# failure status, neither hanging nor dumping core. Run under with-xsession.sh, whose X server
# this ends, with the program's state at that moment as the argument:
#   idle       the note alone, unattached
#   following  attached to an xterm, the follow timer running
#   message    the failure message open over the dialog (its own event loop)
#   listing    the star just pressed on a desktop whose client list holds a million ids, so that
#              the listing runs (KLEEVO_X11_WINDOWS names the tool that makes that desktop)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
[ -n "${XSESSION_XVFB_PID-}" ] || fail "run under with-xsession.sh"

start_note
case "${1-}" in
idle) ;;
following)
    start_term "Server Term" 100 100
    attach_to "Server Term"
    ;;
message)
    open_dialog
    choose_program "No Such Window "
    press_apply
    wait_for "the failure message" -- message_open || fail "no failure message"
    ;;
listing)
    [ -x "${KLEEVO_X11_WINDOWS-}" ] || fail "KLEEVO_X11_WINDOWS must name kleevo-x11-windows"
    "$KLEEVO_X11_WINDOWS" --list-junk 1000000 >"$E2E_DIR/hostile.out" 2>/dev/null &
    E2E_PIDS+=("$!")
    wait_for "the hostile desktop" -- test -s "$E2E_DIR/hostile.out" || fail "the hostile desktop did not come up"
    press_star
    # Not a wait: the moment to strike, a little into the listing, which takes a fraction of a
    # second. Nothing outside can see the listing begin; landed before or after it, the ending
    # checked below is the same.
    sleep 0.03
    ;;
*) fail "usage: ${0##*/} idle|following|message|listing" ;;
esac

# Ended politely: the server closes every connection, as it does when it is shut down.
kill -TERM "$XSESSION_XVFB_PID"
expect_ended_with_one_line "the X server went" "kleevo: lost the connection to the X display"
