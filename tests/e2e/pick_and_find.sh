#!/usr/bin/env bash
# Beyond the chooser. Pointing: of two terminals titled alike, the one clicked is the one the note
# follows; Escape, and a click on the program's own window, pick nothing; a pointer held by
# another program gives a message instead of a pick. Finding again: with "Find it again" on, the
# note hides when its terminal closes and comes back at its offset with a new terminal of the
# same program and title, but not with one of another title.
# KLEEVO_X11_GRAB names the tool that holds the pointer.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-pick-and-find-failure.png}
[ -x "${KLEEVO_X11_GRAB-}" ] || fail "KLEEVO_X11_GRAB must name kleevo-x11-grab"

# Each under a title of its own first, so that the two can be told apart here, then both "Twin".
twin() {
    start_term "$1" "$2" "$3"
    xdotool set_window --name "Twin" "$TERM_WINDOW"
    titled_twin() { [ "$(xdotool getwindowname "$TERM_WINDOW")" = Twin ]; }
    wait_for "the terminal to be retitled" -- titled_twin || fail "the terminal was not retitled"
}
twin "Twin one" 40 420
first=$TERM_WINDOW
twin "Twin two" 640 420
second=$TERM_WINDOW
second_pid=$TERM_PID

start_note
open_dialog
# Out of both terminals' way.
move_dialog_to 700 40

# "x y" of the middle of a window.
middle_of() {
    local x y w h
    read -r x y w h < <(geometry_of "$1")
    echo $((x + w / 2)) $((y + h / 2))
}
click_on() {
    local x y
    read -r x y < <(middle_of "$1")
    xdotool mousemove "$x" "$y" click 1
}
pointer_held() { ! "$KLEEVO_X11_GRAB" </dev/null >/dev/null 2>&1; }
pointer_free() { ! pointer_held; }

# Alt+P holds the pointer until a click; Escape lets it go with nothing picked.
xdotool windowactivate --sync "$DIALOG" key alt+p
wait_for "the pick to hold the pointer" -- pointer_held || fail "Alt+P started no pick"
xdotool key Escape
wait_for "Escape to let the pointer go" -- pointer_free || fail "Escape did not end the pick"

# A click on the dialog itself cancels too.
xdotool windowactivate --sync "$DIALOG" key alt+p
wait_for "the pick to hold the pointer" -- pointer_held || fail "Alt+P started no pick"
xdotool mousemove $((DX + 40)) $((DY + 60)) click 1
wait_for "the click on the dialog to end the pick" -- pointer_free ||
    fail "a click on the program's own window did not end the pick"

# The pick button, then the second terminal: Apply follows that one, not its namesake.
xdotool mousemove $((DX + 168)) $((DY + 125)) click 1
wait_for "the pick to hold the pointer" -- pointer_held || fail "the pick button started no pick"
click_on "$second"
wait_for "the pick to end" -- pointer_free || fail "the click did not end the pick"
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply after a pick did not close the dialog"
wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after Apply"
read -r nx ny < <(corner_of "$NOTE")
read -r sx sy < <(corner_of "$second")
move_client_to "$second" $((sx - 60)) $((sy - 40)) || fail "the second terminal did not move"
wait_for "the note to follow the second terminal" -- at "$NOTE" $((nx - 60)) $((ny - 40)) ||
    fail "the note did not follow the terminal pointed at: at $(corner_of "$NOTE"), expected $((nx - 60)) $((ny - 40))"
read -r nx ny < <(corner_of "$NOTE")
move_client_to "$first" 60 380 || fail "the first terminal did not move"
holds 0.5 "the note to stay with the second terminal" -- at "$NOTE" "$nx" "$ny" ||
    fail "the note moved with the other terminal of the same title"

# Another program holding the pointer: a message says so, and nothing is held afterwards.
open_dialog
# Held for good, unlike the moment a window manager holds it at a click: the pick gives up.
# The tool is started until it gets the pointer, which the window manager may hold for a moment.
hold_the_pointer() {
    coproc GRAB { "$KLEEVO_X11_GRAB" 2>/dev/null; }
    local held=
    read -r held <&"${GRAB[0]}" || true
    [ "$held" = held ]
}
wait_for "kleevo-x11-grab to hold the pointer" -- hold_the_pointer ||
    fail "kleevo-x11-grab could not hold the pointer"
grab_pid=$GRAB_PID
E2E_PIDS+=("$grab_pid")
xdotool windowactivate --sync "$DIALOG" key alt+p
wait_for "the message that the pointer is held" -- message_open ||
    fail "no message when another program holds the pointer"
exec {GRAB[1]}>&-
wait "$grab_pid" 2>/dev/null || true
dismiss_message

# Find it again: ticked, and taken at Apply (Alt+F is tested with the widgets).
# The tick in the box: more dark pixels where its indicator is (the left end of the box).
dark_pixels_of_the_box() {
    import -window root "$E2E_DIR/box.png" 2>/dev/null
    convert "$E2E_DIR/box.png" -crop 16x19+$((DX + 4))+$((DY + 116)) +repage -colorspace Gray \
        -threshold 30% -format "%[fx:int(w*h*(1-mean))]" info:
}
unticked=$(dark_pixels_of_the_box)
ticked() { [ "$(dark_pixels_of_the_box)" -gt $((unticked + 8)) ]; }
xdotool mousemove $((DX + 60)) $((DY + 125)) click 1
wait_for "Find it again to be ticked" -- ticked || fail "the click did not tick Find it again"
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply with Find it again did not close the dialog"
read -r nx ny < <(corner_of "$NOTE")
read -r sx sy < <(corner_of "$second")
kill "$second_pid"
wait_for "the terminal to close" -- gone "$second" || fail "the terminal did not close"
expect_hidden "$NOTE" "the note whose terminal closed"
# Another title, even of the same program, does not bring it back.
start_term "Not the twin" 300 300
stays_hidden "$NOTE" 0.5 || fail "the note came back with a window of another title"
twin "Twin again" 200 100
again=$TERM_WINDOW
read -r ax ay < <(corner_of "$again")
expect_shown "$NOTE" "the note, with its terminal back"
wait_for "the note at its offset from the new terminal" -- at "$NOTE" $((nx - sx + ax)) $((ny - sy + ay)) ||
    fail "the note came back at $(corner_of "$NOTE"), expected $((nx - sx + ax)) $((ny - sy + ay))"
move_client_to "$again" $((ax + 30)) $((ay + 20)) || fail "the new terminal did not move"
wait_for "the note to follow the new terminal" -- at "$NOTE" $((nx - sx + ax + 30)) $((ny - sy + ay + 20)) ||
    fail "the note does not follow the terminal it found again"
expect_quiet_stderr
press_cross_and_expect_clean_end
echo "ok"
