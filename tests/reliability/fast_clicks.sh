#!/usr/bin/env bash
# Clicks faster than the program: the star 50 times, Apply 50 times with a title that fails, 50
# times with one that works and 50 times to let go, and the note's cross while the failure
# message is open (the message is modal to the dialog alone, so the cross still ends the program).
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_term "Click Term" 100 100
start_note
# Out from under the dialog, which opens at the screen's centre, so every click hits the star.
drag_note -400 250
read -r nx ny < <(corner_of "$NOTE")

dialogs() {
    xdotool search --all --onlyvisible --pid "$KLEEVO_PID" --name '^Kleevo Note Configuration$' 2>/dev/null | wc -l
}
xdotool mousemove $((nx + 217)) $((ny + 5)) click --repeat 50 --delay 1 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" || fail "50 presses of the star opened no dialog"
# One dialog, also while the program works through the presses still queued.
one_dialog() { [ "$(dialogs)" = 1 ]; }
holds 1 "one dialog" -- one_dialog || fail "$(dialogs) dialogs open after 50 presses of the star"
open_dialog

# No nested messages: while one is open, the dialog under it takes no clicks.
at_most_one() { [ "$(message_boxes | wc -l)" -le 1 ]; }
at_most_one_message() {
    holds 1 "at most one failure message" -- at_most_one || fail "$(message_boxes | wc -l) failure messages open at once"
}
choose_program "No Such Window "
press_apply --repeat 50 --delay 1
wait_for "the failure message" -- message_open || fail "no failure message"
at_most_one_message
for ((i = 0; i < 50; i++)); do
    message_open || break
    dismiss_message
    at_most_one_message
done
viewable "$DIALOG" || fail "the dialog closed after failed applies"

choose_program "Click Term "
press_apply --repeat 50 --delay 1
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
holds 1 "no failure message" -- message_closed || fail "a failure message after applying a window that exists"
read -r nx ny < <(corner_of "$NOTE")
read -r tx ty < <(corner_of "$TERM_WINDOW")
move_client_to "$TERM_WINDOW" $((tx + 30)) $((ty + 20)) || fail "the terminal did not move"
wait_for "the note to follow" -- at "$NOTE" $((nx + 30)) $((ny + 20)) || fail "the note does not follow after 50 applies"

wait_for "the note in the top band" -- above "$NOTE" || fail "the attached note is not on top"
viewable "$NOTE" || fail "the note is not shown after 50 applies"

# Let go 50 times: the note stays shown and in the top band, where nothing puts it back now.
open_dialog
choose_program "## Not Sticky ##"
press_apply --repeat 50 --delay 1
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
shown_above() { viewable "$NOTE" && above "$NOTE"; }
holds 1 "the note shown in the top band" -- shown_above ||
    fail "after letting go the note is $(viewable "$NOTE" && echo shown || echo hidden), $(above "$NOTE" && echo in || echo out of) the top band"

# The cross with the failure message open. The follow timer shows the note again while the
# message is open (the apply hid it).
attach_to "Click Term"
open_dialog
choose_program "No Such Window "
press_apply
wait_for "the failure message" -- message_open || fail "no failure message"
wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown while the message is open"
press_cross_and_expect_clean_end "while the message is open"
echo "ok"
