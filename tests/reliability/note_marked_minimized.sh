#!/usr/bin/env bash
# A window manager that marks the note minimized and leaves it mapped, as mutter does to every
# window of a desktop the user leaves (WM_STATE Iconic, the window on the screen still), played
# by the test under openbox: the toolkit takes the note for minimized, and keeps that state on a
# note hidden before the mark was taken in. The note still hides when its window is minimized,
# comes back with it, and hides again the next time.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-note-marked-minimized-failure.png}

iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q Iconic; }
mark_iconic() {
    "$KLEEVO_X11_STATE_FLIPS" "$NOTE" iconic || fail "round $round: the note could not be marked"
    wait_for "the note marked Iconic" -- iconic "$NOTE" || fail "round $round: the note is not marked Iconic"
}

start_term "Marked Term" 100 100
term=$TERM_WINDOW
start_note
attach_to "Marked Term"
read -r nx ny < <(corner_of "$NOTE")

for round in 1 2 3 4 5 6; do
    # Marked while shown, its window minimized straight after.
    mark_iconic
    xdotool windowminimize "$term"
    expect_hidden "$NOTE" "round $round: the note marked minimized, its window minimized"
    # Marked once hidden, as a mark the toolkit takes in after the hide is.
    mark_iconic
    wmctrl -i -a "$term"
    expect_shown "$NOTE" "round $round: the note of a window restored"
    wait_for "the note at its place" -- at "$NOTE" "$nx" "$ny" || fail "round $round: the note came back at $(corner_of "$NOTE"), was at $nx $ny"
    # Shown by the toolkit as a shown window, not mapped behind its back as it took the state off.
    xdotool windowminimize "$term"
    expect_hidden "$NOTE" "round $round: the note shown again, its window minimized again"
    wmctrl -i -a "$term"
    expect_shown "$NOTE" "round $round: the note of a window restored again"
done
wait_for "the note in the top band" -- above "$NOTE" || fail "the note is not on top after its window came back"
expect_quiet_stderr
echo "ok"
