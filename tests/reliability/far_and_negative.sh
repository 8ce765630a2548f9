#!/usr/bin/env bash
# Far offsets, on a desktop wide enough for them (XSESSION_SCREEN 4400x1000, so that the note
# starts 2,077 pixels right of the screen's left edge): a target above and left of the screen, the
# note over 2,184 pixels from it (past what 16 bits of twips hold), taken by a drag and by an
# apply. The rule holds as far as the desktop reaches; it never wraps.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_term "Edge Term" 100 100
start_note
read -r nx ny < <(corner_of "$NOTE")
expect_eq "$nx $ny" "2077 430" "the note's start on a 4400x1000 screen"

# The terminal's frame at (-100, -60): the note is 2,177 pixels right of it (32,655 twips).
read -r fx fy < <(frame_corner_of "$TERM_WINDOW")
read -r cx cy < <(corner_of "$TERM_WINDOW")
move_client_to "$TERM_WINDOW" $((cx - fx - 100)) $((cy - fy - 60)) || fail "cannot move the terminal off screen"
expect_eq "$(frame_corner_of "$TERM_WINDOW")" "-100 -60" "the terminal's frame"
attach_to "Edge Term"

# The note holds its offset from the frame's corner.
expect_offset() {
    local tx ty
    read -r tx ty < <(frame_corner_of "$TERM_WINDOW")
    wait_for "the note at its offset" -- at "$NOTE" $((tx + $1)) $((ty + 490)) ||
        fail "$2: the note is at $(corner_of "$NOTE"), expected $((tx + $1)) $((ty + 490)) from the terminal at $tx $ty"
}
move_terminal_by() {
    local x y
    read -r x y < <(corner_of "$TERM_WINDOW")
    move_client_to "$TERM_WINDOW" $((x + $1)) $((y + $2)) || fail "the terminal did not move"
}
move_terminal_by -50 -20
expect_offset 2177 "target moved further off screen"

# Released 2,197 pixels from the corner: the note keeps its new place by the window.
drag_note 20 0
move_terminal_by 30 10
expect_offset 2197 "after a drag past 16 bits of twips"

# Applied from 2,217 pixels away: attached where the note stands.
drag_note 20 0
open_dialog
choose_program "Edge Term "
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "an apply 2,217 pixels from the window failed"
move_terminal_by 10 10
expect_offset 2217 "after an apply past 16 bits of twips"
expect_quiet_stderr
echo "ok"
