#!/usr/bin/env bash
# The road of one attachment, driven from outside as a user would: star,
# choose a window, Apply, follow it as it moves and minimizes, stay above
# another window, drag the note, detach, and end the program with the cross.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-whole-road-failure.png}

start_term "Road Term" 100 100 60x20
term=$TERM_WINDOW

start_note
note=$NOTE
read -r nx ny _ _ < <(geometry_of "$note")

# The star is the left half of the picture at the note's top right.
xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" || fail "the star opened no dialog"
dialog=$(window_named "Kleevo Note Configuration")
wait_for "the dialog to be shown" -- viewable "$dialog" || fail "the dialog is not shown"
read -r dx dy _ _ < <(geometry_of "$dialog")
wait_for "the dialog in the top band" -- above "$dialog" ||
    fail "the dialog is not kept above other windows"

# Choose the terminal by typing its title (with the list's trailing space),
# type a text, pick a colour, Apply.
xdotool mousemove $((dx + 150)) $((dy + 12)) click 1 key ctrl+a type "Road Term "
xdotool mousemove $((dx + 150)) $((dy + 50)) click 1 key ctrl+a type "Hello from the road"
open_popup_at $((dx + 150)) $((dy + 97))
# The colour list in the dialog's yellow, as the program chooser's list is.
read -r px py pw ph < <(geometry_of "$(popups | head -n 1)")
expect_colour $((px + pw - 8)) $((py + ph / 2)) 255,255,0 "the colour list"
xdotool type "Orange"
xdotool key Return
wait_for "the colour list to close" -- popup_closed || fail "Return did not close the colour list"
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
wait_for "the dialog to close" -- hidden "$dialog" || fail "Apply did not close the dialog"
wait_for "the note to be shown" -- viewable "$note" || fail "the note is not shown after Apply"
read -r nx ny _ _ < <(geometry_of "$note")
expect_colour $((nx + 120)) $((ny + 90)) 255,128,0 "the note after Apply"
import -window root "$E2E_DIR/attached.png"
[ -n "${E2E_SCREENSHOT-}" ] && cp "$E2E_DIR/attached.png" "$E2E_SCREENSHOT"


# The terminal moves: the note keeps its offset from the terminal's corner.
read -r tx ty _ _ < <(geometry_of "$term")
xdotool windowmove "$term" 300 250
moved_from() { [ "$(corner_of "$term")" != "$tx $ty" ]; }
wait_for "the terminal to move" -- moved_from || fail "xterm did not move"
read -r tx2 ty2 _ _ < <(geometry_of "$term")
wait_for "the note to follow" -- at "$note" $((nx + tx2 - tx)) $((ny + ty2 - ty)) ||
    fail "the note did not follow: it is at $(geometry_of "$note"), expected $((nx + tx2 - tx)) $((ny + ty2 - ty))"
nx=$((nx + tx2 - tx))
ny=$((ny + ty2 - ty))

# Minimized terminal, hidden note; restored terminal, note back.
xdotool windowminimize "$term"
wait_for "the note to hide" -- hidden "$note" || fail "the note stayed visible while the terminal is minimized"
wmctrl -i -a "$term"
wait_for "the note to come back" -- viewable "$note" || fail "the note did not come back with the terminal"

# Another window activated over the note: the note stays above it.
xterm -T "Other Term" -geometry 80x30+$((nx - 20))+$((ny - 20)) 2>/dev/null &
E2E_PIDS+=($!)
wait_for "the second xterm" -- window_named "Other Term" || fail "second xterm did not appear"
other=$(window_named "Other Term")
wmctrl -i -a "$other"
wait_for "the second xterm to take the focus" -- active "$other" || fail "the second xterm did not take the focus"
wait_for "the note stacked above the second xterm" -- stacked_above "$note" "$other" ||
    fail "stacking order (bottom to top) of the note and $(printf '0x%x' "$other"): $(stacking_of "$note" "$other")"
holds 0.5 "the note above the second xterm" -- stacked_above "$note" "$other" ||
    fail "the note went below the activated xterm again"
xprop -id "$note" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the note is not in the always-on-top band"
kill "${E2E_PIDS[-1]}"

# Drag the note 100 pixels right by its strip; it keeps that place as the terminal moves, and
# the keyboard focus stays with the terminal the user works in.
wmctrl -i -a "$term"
wait_for "the terminal to take the focus" -- active "$term" || fail "the terminal did not take the focus"
xdotool mousemove $((nx + 60)) $((ny + 6)) mousedown 1
drag_window_steps "$note" $((nx + 100)) "$ny" 60 6 5 || fail "the note did not follow the drag"
xdotool mouseup 1
wait_for "the note at the drag's end" -- at "$note" $((nx + 100)) "$ny" || fail "the drag left the note at $(geometry_of "$note")"
expect_eq "$(xdotool getactivewindow)" "$term" "the window with the focus after the note was dragged"
xdotool windowmove "$term" 300 300
wait_for "the note to follow" -- at "$note" $((nx + 100)) $((ny + 50)) ||
    fail "after the drag the note is at $(geometry_of "$note"), expected $((nx + 100)) $((ny + 50))"
nx=$((nx + 100))
ny=$((ny + 50))

# Detach: the note stops following.
xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
wait_for "the dialog to be shown" -- viewable "$dialog" || fail "the star did not reopen the dialog"
read -r dx dy _ _ < <(geometry_of "$dialog")
xdotool mousemove $((dx + 150)) $((dy + 12)) click 1 key ctrl+a type "## Not Sticky ##"
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
wait_for "the dialog to close" -- hidden "$dialog" || fail "Apply did not close the dialog"
read -r tx ty < <(corner_of "$term")
xdotool windowmove "$term" 500 400
wait_for "the terminal to move" -- moved_from || fail "xterm did not move"
holds 1 "the detached note where it was" -- at "$note" "$nx" "$ny" ||
    fail "a detached note moved: $(geometry_of "$note")"

# The cross ends the program at once.
press_cross_and_expect_clean_end
echo "ok"
