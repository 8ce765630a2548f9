#!/usr/bin/env bash
# Another client destroys the note's own window while the display stays up: the program ends at
# once with one line of its own on stderr and a failure status, as when the display goes away,
# neither hanging nor dumping core nor leaving the toolkit's messages. Run under with-xsession.sh;
# KLEEVO_X11_WINDOWS names the tool that destroys the window. The argument is what is open:
#   note     the note alone, unattached
#   dialog   the note attached and following, with the dialog open over it
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
[ -x "${KLEEVO_X11_WINDOWS-}" ] || fail "KLEEVO_X11_WINDOWS must name kleevo-x11-windows"

start_note
case "${1-}" in
note) ;;
dialog)
    start_term "Doomed Note Term" 100 100
    attach_to "Doomed Note Term"
    open_dialog
    ;;
*) fail "usage: ${0##*/} note|dialog" ;;
esac

"$KLEEVO_X11_WINDOWS" --destroy "$NOTE" || fail "could not destroy the note's window"
wait_until 10 sh -c "! kill -0 $KLEEVO_PID" || fail "the program is still running 10 s after its window went"
wait "$KLEEVO_PID"
status=$?
[ "$status" -ne 0 ] || fail "exit status 0 after losing its window"
[ "$status" -lt 128 ] || fail "the program died of signal $((status - 128))"
lines=$(wc -l <"$E2E_DIR/kleevo.err")
[ "$lines" -eq 1 ] || fail "expected one line on stderr, got $lines"
grep -q '^kleevo: the note window was destroyed by another program' "$E2E_DIR/kleevo.err" ||
    fail "unexpected message: $(cat "$E2E_DIR/kleevo.err")"
echo "ok: status $status, $(cat "$E2E_DIR/kleevo.err")"
