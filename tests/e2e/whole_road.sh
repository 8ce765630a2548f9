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
sleep 0.5
read -r nx ny _ _ < <(geometry_of "$note")

# The star is the left half of the picture at the note's top right.
xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
wait_until 5 window_named "Kleevo Note Configuration" || fail "the star opened no dialog"
dialog=$(window_named "Kleevo Note Configuration")
read -r dx dy _ _ < <(geometry_of "$dialog")
wait_until 3 sh -c "xprop -id $dialog _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
    fail "the dialog is not kept above other windows"

# Choose the terminal by typing its title (with the list's trailing space),
# type a text, pick a colour, Apply.
xdotool mousemove $((dx + 150)) $((dy + 12)) click 1 key ctrl+a type "Road Term "
xdotool mousemove $((dx + 150)) $((dy + 50)) click 1 key ctrl+a type "Hello from the road"
xdotool mousemove $((dx + 150)) $((dy + 97)) click 1
sleep 0.3
xdotool type "Orange"
xdotool key Return
sleep 0.2
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
wait_until 5 sh -c "! xwininfo -id $dialog | grep -q IsViewable" || fail "Apply did not close the dialog"
wait_until 5 sh -c "xwininfo -id $note | grep -q IsViewable" || fail "the note is not shown after Apply"
sleep 0.3
read -r nx ny _ _ < <(geometry_of "$note")
expect_eq "$(pixel_at $((nx + 120)) $((ny + 90)))" "255,128,0" "note colour after Apply"
import -window root "$E2E_DIR/attached.png"
[ -n "${E2E_SCREENSHOT-}" ] && cp "$E2E_DIR/attached.png" "$E2E_SCREENSHOT"


# The terminal moves: the note keeps its offset from the terminal's corner.
read -r tx ty _ _ < <(geometry_of "$term")
xdotool windowmove "$term" 300 250
wait_until 3 sh -c "xwininfo -id $term | grep -q 'upper-left X: *30[0-9]'" || fail "xterm did not move"
sleep 0.1
read -r tx2 ty2 _ _ < <(geometry_of "$term")
wait_until 2 at "$note" $((nx + tx2 - tx)) $((ny + ty2 - ty)) ||
    fail "the note did not follow: it is at $(geometry_of "$note"), expected $((nx + tx2 - tx)) $((ny + ty2 - ty))"
nx=$((nx + tx2 - tx))
ny=$((ny + ty2 - ty))

# Minimized terminal, hidden note; restored terminal, note back.
xdotool windowminimize "$term"
wait_until 3 sh -c "! xwininfo -id $note | grep -q IsViewable" || fail "the note stayed visible while the terminal is minimized"
wmctrl -i -a "$term"
wait_until 3 sh -c "xwininfo -id $note | grep -q IsViewable" || fail "the note did not come back with the terminal"

# Another window activated over the note: the note stays above it.
xterm -T "Other Term" -geometry 80x30+$((nx - 20))+$((ny - 20)) 2>/dev/null &
E2E_PIDS+=($!)
wait_until 10 window_named "Other Term" || fail "second xterm did not appear"
other=$(window_named "Other Term")
wmctrl -i -a "$other"
sleep 0.4
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | sed 's/.*# //')
note_hex=$(printf '0x%x' "$note")
other_hex=$(printf '0x%x' "$other")
order=$(for w in $stacking; do [ "$((w))" = "$note" ] && echo note; [ "$((w))" = "$other" ] && echo other; done | tr '\n' ' ')
expect_eq "$order" "other note " "stacking order (bottom to top) of $other_hex and the note $note_hex"
xprop -id "$note" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the note is not in the always-on-top band"
kill "${E2E_PIDS[-1]}"

# Drag the note 100 pixels right by its strip; it keeps that place as the terminal moves, and
# the keyboard focus stays with the terminal the user works in.
wmctrl -i -a "$term"
wait_until 3 sh -c "[ \"\$(xdotool getactivewindow)\" = $term ]" || fail "the terminal did not take the focus"
xdotool mousemove $((nx + 60)) $((ny + 6)) mousedown 1
for step in 20 40 60 80 100; do
    xdotool mousemove $((nx + 60 + step)) $((ny + 6))
    sleep 0.05
done
xdotool mouseup 1
wait_until 2 at "$note" $((nx + 100)) "$ny" || fail "the drag left the note at $(geometry_of "$note")"
expect_eq "$(xdotool getactivewindow)" "$term" "the window with the focus after the note was dragged"
xdotool windowmove "$term" 300 300
wait_until 3 at "$note" $((nx + 100)) $((ny + 50)) ||
    fail "after the drag the note is at $(geometry_of "$note"), expected $((nx + 100)) $((ny + 50))"
nx=$((nx + 100))
ny=$((ny + 50))

# Detach: the note stops following.
xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
wait_until 5 sh -c "xwininfo -id $dialog | grep -q IsViewable" || fail "the star did not reopen the dialog"
read -r dx dy _ _ < <(geometry_of "$dialog")
xdotool mousemove $((dx + 150)) $((dy + 12)) click 1 key ctrl+a type "## Not Sticky ##"
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
wait_until 5 sh -c "! xwininfo -id $dialog | grep -q IsViewable" || fail "Apply did not close the dialog"
xdotool windowmove "$term" 500 400
sleep 0.5
at "$note" "$nx" "$ny" || fail "a detached note moved: $(geometry_of "$note")"

# The cross ends the program at once.
press_cross_and_expect_clean_end
echo "ok"
