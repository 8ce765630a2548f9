#!/usr/bin/env bash
# The chooser's list as the user gets it from the star: at the first opening it holds the dialog
# itself (which the note refuses to stick to), and a star press while the dialog is open and active takes the list anew. A title typed
# into the chooser is applied only when the list holds it; otherwise the failure message appears.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-star-list-failure.png}

start_term "List Term" 40 500
term=$TERM_WINDOW

# Starts the program, opens its dialog with the star and moves the dialog out of the note's
# way, so that the star can be pressed while the dialog is open.
open_note_and_dialog() {
    start_note
    open_dialog
    move_dialog_to 40 40
}

# Types a title into the chooser (the dialog being active already) and presses Apply; succeeds
# when the dialog closes, fails when the failure message appears instead.
apply_typed() {
    choose_program "$1"
    press_apply
    outcome=
    answered() {
        if message_open; then
            outcome=refused
        elif hidden "$DIALOG"; then
            outcome=applied
        fi
        [ -n "$outcome" ]
    }
    wait_for "the dialog to close or the failure message" -- answered ||
        fail "Apply neither closed the dialog nor showed the failure message"
    [ "$outcome" = applied ] && return 0
    dismiss_message
    return 1
}

# Retitled while the dialog is open and active: a new title, and no change of focus. Only a star
# press takes the list anew (a failed apply would too, when its message hands the focus back).
open_note_and_dialog
xdotool set_window --name "Renamed Term" "$term"
wait_for "the new title" -- window_named "Renamed Term" || fail "the terminal was not retitled"
# The press reaches the note before the typing reaches the dialog: the program takes the list
# anew before it reads a key.
press_star
apply_typed "Renamed Term " || fail "the star press did not take the list anew"
expect_quiet_stderr
kill "$KLEEVO_PID" && wait "$KLEEVO_PID" 2>/dev/null

# The dialog's own title is not in the list (x11.dialog.StarList reads the list), and typed by
# hand it sticks the note to nothing: the apply fails.
open_note_and_dialog
apply_typed "Kleevo Note Configuration " && fail "the note was stuck to its own dialog"
expect_quiet_stderr
echo "ok"
