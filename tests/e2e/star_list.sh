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
    sleep 0.5
    open_dialog
    xdotool windowmove "$DIALOG" 40 40
    wait_until 3 sh -c "xwininfo -id $DIALOG | grep -q 'upper-left X: *4[0-9]\b'" ||
        fail "the dialog did not move"
    sleep 0.3
    read -r DX DY < <(corner_of "$DIALOG")
}

# Types a title into the chooser (the dialog being active already) and presses Apply; succeeds
# when the dialog closes, fails when the failure message appears instead.
apply_typed() {
    choose_program "$1"
    press_apply
    for ((i = 0; i < 100; i++)); do
        if message_open; then
            dismiss_message
            return 1
        fi
        viewable "$DIALOG" || return 0
        sleep 0.05
    done
    fail "Apply neither closed the dialog nor showed the failure message"
}

# Retitled while the dialog is open and active: a new title, and no change of focus. Only a star
# press takes the list anew (a failed apply would too, when its message hands the focus back).
open_note_and_dialog
xdotool set_window --name "Renamed Term" "$term"
wait_until 3 window_named "Renamed Term" || fail "the terminal was not retitled"
press_star
sleep 0.5
apply_typed "Renamed Term " || fail "the star press did not take the list anew"
expect_quiet_stderr
kill "$KLEEVO_PID" && wait "$KLEEVO_PID" 2>/dev/null

# The dialog's own title is not in the list (x11.dialog.StarList reads the list), and typed by
# hand it sticks the note to nothing: the apply fails.
open_note_and_dialog
apply_typed "Kleevo Note Configuration " && fail "the note was stuck to its own dialog"
expect_quiet_stderr
echo "ok"
