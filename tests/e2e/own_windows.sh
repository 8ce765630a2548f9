#!/usr/bin/env bash
# The program's own windows are never lost to the window manager: neither the note nor the
# dialog has a taskbar or pager entry (kept across every hide and show), the dialog offers no
# minimize or maximize, and the star brings the dialog back restored, raised and active whatever
# was done to it. The note sticks to none of them, nor to itself or another note.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-own-windows-failure.png}

skips() {
    local state
    state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null)
    [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* && $state == *_NET_WM_STATE_SKIP_PAGER* ]]
}
expect_skips() { wait_for "the skip states on window $1" -- skips "$1" || fail "$2 is offered to the taskbar or the pager: $(xprop -id "$1" _NET_WM_STATE)"; }

# The Motif functions (second value) and decorations (third) of a window, in decimal.
motif_functions() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //' | awk -F', *' '{print $2 + 0}'; }
motif_decorations() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //' | awk -F', *' '{print $3 + 0}'; }
# Minimize is 8 and maximize 16 in both, and "all" (1) would allow them too.
offers_no_minimize() {
    local f d
    f=$(motif_functions "$1")
    d=$(motif_decorations "$1")
    [ $((f & 25)) = 0 ] && [ $((d & 49)) = 0 ]
}

start_term "Own Term" 600 400
term=$TERM_WINDOW
start_note
expect_skips "$NOTE" "the note"
offers_no_minimize "$NOTE" || fail "the note offers minimize or maximize: $(xprop -id "$NOTE" _MOTIF_WM_HINTS)"
open_dialog
expect_skips "$DIALOG" "the dialog"
offers_no_minimize "$DIALOG" || fail "the dialog offers minimize or maximize: $(xprop -id "$DIALOG" _MOTIF_WM_HINTS)"
xprop -id "$DIALOG" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE && fail "the window manager may maximize the dialog"

# Never stuck to itself: the chooser text of one space names the note's own, untitled, record;
# nor to its own dialog, nor to another running note.
first_pid=$KLEEVO_PID
start_kleevo
other_pid=$KLEEVO_PID
KLEEVO_PID=$first_pid
wait_for "the second note" -- window_of_pid "$other_pid" || fail "no second note"
for typed in " " "Kleevo Note Configuration "; do
    read -r DX DY < <(corner_of "$DIALOG")
    xdotool windowactivate --sync "$DIALOG" 2>/dev/null
    choose_program "$typed"
    press_apply
    wait_for "the failure message" -- message_open || fail "applying \"$typed\" showed no failure message"
    dismiss_message
    viewable "$DIALOG" || fail "a failed apply of \"$typed\" closed the dialog"
done
# The other note lies right over this one: gone before the star is pressed again.
kill "$other_pid" && wait "$other_pid" 2>/dev/null

# Minimized, the dialog comes back at the star, restored, on top of the others and active.
xdotool windowminimize "$DIALOG"
wait_for "the dialog minimized and off the screen" -- iconified "$DIALOG" ||
    fail "the window manager did not minimize the dialog"
open_dialog
wait_for "the dialog restored" -- sh -c "! xprop -id $DIALOG _NET_WM_STATE | grep -q HIDDEN" || fail "the dialog came back minimized"
wait_for "the dialog active" -- active "$DIALOG" || fail "the dialog is not active after the star"
wmctrl -i -a "$term"
wait_for "the terminal active" -- active "$term" || fail "the terminal did not take the focus"
open_dialog
wait_for "the dialog active" -- active "$DIALOG" || fail "the star did not bring the open dialog forward"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
last=${stacking##* }
[ $((last)) = "$DIALOG" ] || [ $((last)) = "$NOTE" ] || fail "the dialog is not raised: stacking $stacking"

# Hidden and shown again (an apply, then the star; the note with its window minimized and
# restored): the marks are there every time.
read -r DX DY < <(corner_of "$DIALOG")
xdotool windowactivate --sync "$DIALOG" 2>/dev/null
choose_program "Own Term "
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
read -r nx ny < <(corner_of "$NOTE")
for round in 1 2; do
    xdotool windowminimize "$term"
    expect_hidden "$NOTE" "the note of a minimized window"
    wmctrl -i -a "$term"
    expect_shown "$NOTE" "the note of a restored window"
    # openbox draws the restore as the terminal's frame growing from the bottom of the screen,
    # and the note follows the frame there: it is where it belongs once the terminal is.
    wait_for "the note back at its place" -- at "$NOTE" "$nx" "$ny" ||
        fail "round $round: the note came back at $(corner_of "$NOTE"), not at $nx $ny"
    expect_skips "$NOTE" "round $round: the note shown again"
done
open_dialog
expect_skips "$DIALOG" "the dialog shown again"

# Open over its attached note, the dialog goes back to the always-on-top band whenever it is
# taken out, after a hide and a show as well.
for round in 1 2; do
    expect_put_back_on_top "$DIALOG"
    [ "$round" = 2 ] && break
    read -r DX DY < <(corner_of "$DIALOG")
    xdotool windowactivate --sync "$DIALOG" 2>/dev/null
    choose_program "Own Term "
    press_apply
    wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
    open_dialog
done
expect_quiet_stderr
echo "ok"
