#!/usr/bin/env bash
# The road of one attachment through the accessibility bus alone, as a user of a screen reader or
# of switch access takes it: no pointer and no keyboard event reaches the program. Configure
# opens the dialog, whose every control has a name or a label; the chooser's text and Apply stick
# the note to a terminal, which it then follows; Close ends the program.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
# shellcheck source=tests/support/atspi.sh
source "$here/../support/atspi.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-accessible-road-failure.png}
dialog_name="Kleevo Note Configuration"

atspi_start
start_term "Spoken Term" 100 100
term=$TERM_WINDOW
start_note
note=$NOTE

wait_for "the Configure button on the bus" -- atspi find "push button" Configure || fail "no \"Configure\" button on the bus"
atspi find "push button" Close || fail "no \"Close\" button on the bus"
atspi find image "Title strip" || fail "no title strip on the bus"
expect_eq "$(atspi get frame Kleevo description)" "hWnd: Not Sticky" "the note's description"

atspi press "push button" Configure || fail "\"Configure\" could not be pressed"
wait_for "the dialog on the bus" -- atspi find dialog "$dialog_name" || fail "\"Configure\" opened no dialog"
unnamed=$(atspi unnamed dialog "$dialog_name") || fail "controls with neither a name nor a label:
$unnamed"

atspi set-text text "Stick to program" "Spoken Term " || fail "the chooser took no text"
atspi set-text text "Stick on Text:" "Read out loud" || fail "the note text box took no text"
atspi press "push button" Apply || fail "\"Apply\" could not be pressed"
wait_for "the dialog to close" -- atspi_absent dialog "$dialog_name" ||
    fail "Apply did not close the dialog"
wait_for "the note on the screen" -- viewable "$note" || fail "the note is not shown after Apply"
wait_for "the note text on the bus" -- atspi find label "Read out loud" || fail "the note does not show the text"
description=$(atspi get frame Kleevo description)
case $description in
"hWnd: Not Sticky" | "") fail "the note's description says it is not attached: '$description'" ;;
"hWnd: "*) ;;
*) fail "unexpected description '$description'" ;;
esac

# The terminal moves, and the note with it.
moved_from() { ! at "$@"; }
read -r nx ny < <(corner_of "$note")
read -r tx ty < <(corner_of "$term")
xdotool windowmove "$term" 400 300
wait_for "the terminal to move" -- moved_from "$term" "$tx" "$ty" ||
    fail "the terminal did not move"
read -r tx2 ty2 < <(corner_of "$term")
wait_for "the note to follow" -- at "$note" $((nx + tx2 - tx)) $((ny + ty2 - ty)) ||
    fail "the note did not follow: it is at $(corner_of "$note"), expected $((nx + tx2 - tx)) $((ny + ty2 - ty))"

# Close ends the program at once, with status 0 and nothing on stderr.
atspi press "push button" Close || fail "\"Close\" could not be pressed"
wait_for "the program to end" -- ended "$KLEEVO_PID" || fail "\"Close\" did not end the program"
status=0
wait "$KLEEVO_PID" || status=$?
expect_eq "$status" 0 "exit status"
expect_quiet_stderr
echo "ok"
