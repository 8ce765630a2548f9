#!/usr/bin/env bash
# On a desktop 5,000 pixels wide (XSESSION_SCREEN), under the session's window manager: after the
# failure message the dialog is the active window with the keyboard in the chooser; a title typed
# there without the list's trailing space attaches the note to a window more than 2,200 pixels
# away that moved after the list was read, without moving the note, which then follows the window
# exactly; and a close request ends the program cleanly on the note, never on the dialog.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
wm=${XSESSION_WM:?run under with-xsession.sh with a window manager}
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-wide-desktop-$wm-failure.png}

start_term tgt 4500 100
start_note
# The note as far left as it goes, over 4,000 pixels from the window.
drag_note -2200 0
read -r nx ny < <(corner_of "$NOTE")

open_dialog
choose_program "no such window"
press_apply
wait_for "the failure message" -- message_open || fail "no failure message for a title no window has"
dismiss_message
wait_for "the dialog to be active" -- active "$DIALOG" ||
    fail "after the message the active window is $(xdotool getactivewindow 2>/dev/null), not the dialog $DIALOG"
echo "$wm: the dialog is active again after the message"

# Typed with no click: the keyboard is in the chooser.
xdotool key ctrl+a type tgt
# The list has been read; now the window moves.
read -r tx ty < <(corner_of "$TERM_WINDOW")
move_client_to "$TERM_WINDOW" $((tx + 60)) $((ty + 42)) || fail "the window did not move"
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "\"tgt\" typed without its trailing space did not attach"
read -r tx ty < <(corner_of "$TERM_WINDOW")
echo "$wm: attached $((tx - nx)) pixels from the window"
[ $((tx - nx)) -gt 2200 ] || fail "the note is only $((tx - nx)) pixels from the window"

# The note stays where it is through a few follow ticks, then follows the next move exactly.
holds 0.5 "the note where it was" -- at "$NOTE" "$nx" "$ny" ||
    fail "the apply moved the note to $(corner_of "$NOTE") from $nx $ny"
move_client_to "$TERM_WINDOW" $((tx + 10)) $((ty + 2)) || fail "the window did not move"
wait_for "the note to follow" -- at "$NOTE" $((nx + 10)) $((ny + 2)) ||
    fail "the window moved by (10, 2) and the note to $(corner_of "$NOTE") from $nx $ny"
echo "$wm: the note follows the window by (10, 2)"

# A close request on the dialog keeps it open with the program; one on the note ends the program.
open_dialog
wmctrl -i -c "$DIALOG"
holds 0.5 "the dialog shown" -- viewable "$DIALOG" || fail "a close request hid the dialog"
ended "$KLEEVO_PID" && fail "a close request on the dialog ended the program"
wmctrl -i -c "$NOTE"
wait_for "the program to end" -- ended "$KLEEVO_PID" ||
    fail "the program runs on after a close request on the note (note viewable: $(viewable "$NOTE" && echo yes || echo no))"
status=0
wait "$KLEEVO_PID" || status=$?
expect_eq "$status" 0 "exit status after a close request on the note"
expect_quiet_stderr
echo "$wm: ok"
