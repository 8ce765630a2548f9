#!/usr/bin/env bash
# Offsets at the edges of their range, on a desktop wide enough for them (XSESSION_SCREEN
# 4400x1000, so that the note starts 2,077 pixels right of the screen's left edge): a target
# above and left of the screen, offsets just inside 2,184 pixels, and a drag and an apply that
# would take them past it. The rule holds or fails; it never wraps.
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

# The note holds its offset from the frame's corner: (2177, 490) pixels.
expect_offset() {
    local tx ty
    read -r tx ty < <(frame_corner_of "$TERM_WINDOW")
    wait_for "the note at its offset" -- at "$NOTE" $((tx + 2177)) $((ty + 490)) ||
        fail "$1: the note is at $(corner_of "$NOTE"), expected $((tx + 2177)) $((ty + 490)) from the terminal at $tx $ty"
}
move_terminal_by() {
    local x y
    read -r x y < <(corner_of "$TERM_WINDOW")
    move_client_to "$TERM_WINDOW" $((x + $1)) $((y + $2)) || fail "the terminal did not move"
}
move_terminal_by -50 -20
expect_offset "target moved further off screen"

# Released 2,197 pixels from the corner: refused, the offsets from before stay.
drag_note 20 0
move_terminal_by 30 10
expect_offset "after a drag past the limit"

# Applied from 2,197 pixels away: the failure message, and the left offset stays.
drag_note 20 0
open_dialog
choose_program "Edge Term "
press_apply
wait_for "the failure message" -- message_open || fail "no failure message for an offset past the limit"
dismiss_message
viewable "$DIALOG" || fail "the dialog closed after a failed apply"
move_terminal_by 10 10
expect_offset "after an apply past the limit"
expect_quiet_stderr
echo "ok"
