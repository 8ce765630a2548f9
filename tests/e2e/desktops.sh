#!/usr/bin/env bash
# The note and the desktops: an attached note comes back after every desktop switch and after
# the window manager minimized it, lives on its window's desktop (all of them for a sticky
# window), goes along when the window is sent to another desktop, and is shown only where the
# window is. Let go, it stays on the desktop it is on.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-desktops-failure.png}

[ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')" -ge 3 ] || fail "the window manager offers fewer than three desktops"
start_term "Desk Term" 100 100
term=$TERM_WINDOW
start_note
attach_to "Desk Term"
read -r nx ny < <(corner_of "$NOTE")

# Switching away and back, again and again, as fast as a user can.
for round in $(seq 10); do
    wmctrl -s 1
    wmctrl -s 0
    wait_for "the note back on desktop 0" -- viewable "$NOTE" || fail "round $round: the note did not come back after a desktop switch"
done
# The switches may still be on their way to the program: the note stays shown once they are in.
wait_for "desktop 0" -- on_current_desktop 0 || fail "the window manager did not come back to desktop 0"
holds 1 "the note shown on desktop 0" -- viewable "$NOTE" || fail "the note hid after the desktop switches"
switch_desktop 1
wait_for "the terminal to hide" -- hidden "$term" || fail "the terminal is shown on desktop 1"
expect_hidden "$NOTE" "the note of a window on desktop 0, on desktop 1,"
switch_desktop 0
expect_shown "$NOTE" "the note after going back to desktop 0"
at "$NOTE" "$nx" "$ny" || fail "the note came back at $(corner_of "$NOTE"), was at $nx $ny"

# Some window managers minimize the windows of the desktop the user leaves; the note must not
# stay minimized when its window is back, nor be shown minimized by the toolkit.
# The program shows the note again at once: the minimize is seen on the state as it goes by.
watch_state "$NOTE"
xdotool windowminimize "$NOTE"
wait_for "the note minimized and back" -- was_minimized and-back ||
    fail "the note minimized by the window manager, its window still shown, did not come back: $(tr '\n' '|' <"$STATE_SPY")"
expect_shown "$NOTE" "a note the window manager minimized, its window still shown,"
watch_state "$NOTE"
xdotool windowminimize "$NOTE"
wait_for "the note minimized" -- was_minimized || fail "the window manager did not minimize the note"
xdotool windowminimize "$term"
expect_hidden "$NOTE" "the note of a minimized window"
wmctrl -i -a "$term"
expect_shown "$NOTE" "the note minimized, hidden and shown again"
minimized "$NOTE" && fail "the note is shown minimized"

# A sticky window: the note is on every desktop, and shown on each.
# (Put on desktop "all": openbox has no sticky state of its own.)
xdotool set_desktop_for_window "$term" -1
wait_for "the note on every desktop" -- on_desktop "$NOTE" 4294967295 || fail "the note of a sticky window is on desktop $(desktop_of "$NOTE") only"
switch_desktop 2
expect_shown "$term" "the sticky terminal on desktop 2"
expect_shown "$NOTE" "the note of a sticky window on desktop 2"
switch_desktop 0
xdotool set_desktop_for_window "$term" 0
wait_for "the terminal on desktop 0" -- on_desktop "$term" 0 || fail "the terminal is not back on desktop 0 alone"

# Sent to another desktop: the note leaves with it, and is there when the user gets there.
wmctrl -i -r "$term" -t 2
expect_hidden "$NOTE" "the note of a window sent to desktop 2, on desktop 0,"
stays_hidden "$NOTE" 1 || fail "the note came back on desktop 0 without its window"
switch_desktop 2
expect_shown "$NOTE" "the note on desktop 2 with its window"
on_desktop "$NOTE" 2 || fail "the note is on desktop $(desktop_of "$NOTE"), its window on 2"
import -window root "$E2E_DIR/desktop2.png"
[ -n "${E2E_SCREENSHOT-}" ] && cp "$E2E_DIR/desktop2.png" "$E2E_SCREENSHOT"

# Let go, it stays where the user left it: on desktop 2.
open_dialog
choose_program "## Not Sticky ##"
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
expect_shown "$NOTE" "the note let go"
switch_desktop 0
expect_hidden "$NOTE" "the note let go on desktop 2, on desktop 0,"
switch_desktop 2
expect_shown "$NOTE" "the note let go, back on desktop 2,"
expect_quiet_stderr
echo "ok"
