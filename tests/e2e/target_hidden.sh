#!/usr/bin/env bash
# A window hidden without being minimized (unmapped, as a program withdraws a window to its tray
# or a window manager to a scratchpad): the note hides while the window is away, stays hidden,
# and comes back with it, where it was.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-target-hidden-failure.png}

start_term "Tray Term" 100 100
term=$TERM_WINDOW
start_note
attach_to "Tray Term"
read -r nx ny < <(corner_of "$NOTE")

for round in 1 2 3; do
    xdotool windowunmap "$term"
    wait_for "the terminal withdrawn" -- hidden "$term" || fail "the terminal was not withdrawn"
    expect_hidden "$NOTE" "round $round: the note of a withdrawn window"
    stays_hidden "$NOTE" 1 || fail "round $round: the note came back while its window is withdrawn"
    xdotool windowmap "$term"
    wait_for "the terminal back" -- viewable "$term" || fail "the terminal did not come back"
    expect_shown "$NOTE" "round $round: the note of a window back from the tray"
    wait_for "the note at its place" -- at "$NOTE" "$nx" "$ny" || fail "round $round: the note came back at $(corner_of "$NOTE"), was at $nx $ny"
done
wait_for "the note in the top band" -- above "$NOTE" || fail "the note is not on top after its window came back"
expect_quiet_stderr
echo "ok"
