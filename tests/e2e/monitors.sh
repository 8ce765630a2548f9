#!/usr/bin/env bash
# Two monitors side by side on one screen (XSESSION_MONITORS=2): the note and the dialog open
# centred on the monitor the pointer is on, never across the seam; an attached note follows its
# window dragged from one monitor to the other; and a note whose star and cross would end up
# off the screens is shown with its strip on the nearest monitor, keeping its offset.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-monitors-failure.png}

[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "run with XSESSION_MONITORS=2"
read -r seam right height < <(xrandr --listmonitors |
    awk '/^ 1:/ {split($3, g, /[x+\/]/); print g[5], g[5] + g[1], g[3]}')

# The centre of a window, and whether it lies wholly on the monitor from $2 to $3.
centre_of() { geometry_of "$1" | awk '{print $1 + int($3 / 2), $2 + int($4 / 2)}'; }
expect_on_monitor() {
    local x y w h
    read -r x y w h < <(geometry_of "$1")
    if [ "$x" -lt "$2" ] || [ $((x + w)) -gt "$3" ] || [ "$y" -lt 0 ] || [ $((y + h)) -gt "$height" ]; then
        fail "$4 is at $x $y ($w x $h), not wholly on the monitor from $2 to $3"
    fi
}
# At the monitor's centre. The window is placed before the window manager has framed it, and
# the frame goes where the window was asked to be: a framed window's client lies off the centre
# by the frame's left and top, its title bar.
expect_centred() {
    local cx cy left top dx dy
    read -r cx cy < <(centre_of "$1")
    read -r left _ top _ < <(frame_extents_of "$1")
    dx=$((cx - $2)) dy=$((cy - height / 2))
    if [ "$dx" -lt -2 ] || [ "$dx" -gt $((left + 2)) ] || [ "$dy" -lt -2 ] || [ "$dy" -gt $((top + 2)) ]; then
        fail "$3 is centred at $cx $cy, not at $2 $((height / 2)) (its frame: left $left, top $top)"
    fi
}

# The window the note is stuck to later, on the right monitor.
start_term "Monitor Term" $((seam + 220)) 200 60x15
term=$TERM_WINDOW

# Opening, with the pointer on either monitor.
for side in left right; do
    if [ "$side" = left ]; then
        from=0 to=$seam
    else
        from=$seam to=$right
    fi
    xdotool mousemove $(((from + to) / 2 + 200)) 100
    start_note
    expect_on_monitor "$NOTE" "$from" "$to" "the note opened with the pointer on the $side"
    expect_centred "$NOTE" $(((from + to) / 2)) "the note opened with the pointer on the $side"
    open_dialog
    expect_on_monitor "$DIALOG" "$from" "$to" "the dialog opened from a note on the $side"
    expect_centred "$DIALOG" $(((from + to) / 2)) "the dialog opened from a note on the $side"
    if [ "$side" = left ]; then
        import -window root "$E2E_DIR/opened.png"
        [ -z "${E2E_SCREENSHOT-}" ] || cp "$E2E_DIR/opened.png" "$E2E_SCREENSHOT"
        # The next program opens with the pointer elsewhere. (The dialog covers the note's
        # cross.)
        kill "$KLEEVO_PID"
        wait "$KLEEVO_PID" 2>/dev/null
    fi
done

# The terminal by the note, stuck to in the dialog still open, and dragged by its title bar to
# the left monitor: the note follows.
choose_program "Monitor Term "
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after Apply"
read -r nx ny < <(corner_of "$NOTE")
read -r tx ty < <(corner_of "$term")
read -r fx fy < <(frame_corner_of "$term")
# The frame moves with the pointer (openbox holds it back for a few pixels at the seam): each
# step waits for the frame to have moved left of where the step before left it. The first
# motion only starts the move.
frame_left_of() { [ "$(frame_corner_of "$term" | cut -d' ' -f1)" -lt "$1" ]; }
xdotool mousemove $((fx + 150)) $((fy + 8)) mousedown 1
last=$fx
for ((step = 1; step <= 10; step++)); do
    xdotool mousemove $((fx + 150 - step * 110)) $((fy + 8 + step * 5))
    [ "$step" = 1 ] && continue
    wait_for "step $step of the terminal's drag" -- frame_left_of "$last" || break
    read -r last _ < <(frame_corner_of "$term")
done
xdotool mouseup 1
# Away from the seam and the edges, the frame ends where the pointer took it.
frame_at() { [ "$(frame_corner_of "$term")" = "$((fx - 1100)) $((fy + 50))" ]; }
wait_for "the terminal at the drag's end" -- frame_at ||
    fail "the drag did not take the terminal to $((fx - 1100)) $((fy + 50)) on the left monitor: its frame is at $(frame_corner_of "$term")"
read -r tx2 ty2 < <(corner_of "$term")
wait_for "the note to follow across the seam" -- at "$NOTE" $((nx + tx2 - tx)) $((ny + ty2 - ty)) ||
    fail "the note did not follow across the seam: at $(corner_of "$NOTE"), expected $((nx + tx2 - tx)) $((ny + ty2 - ty))"
nx=$((nx + tx2 - tx)) ny=$((ny + ty2 - ty)) tx=$tx2 ty=$ty2

# Straddling the seam, the note stays where it follows to.
move_client_to "$term" $((seam - 100 - nx + tx)) "$ty" || fail "the terminal did not move"
wait_for "the note across the seam" -- at "$NOTE" $((seam - 100)) "$ny" ||
    fail "a note across the seam is at $(corner_of "$NOTE"), expected $((seam - 100)) $ny"

# Taken past the right edge, the note keeps its strip on the screen; back, it keeps its offset.
read -r _ _ width _ < <(geometry_of "$NOTE")
move_client_to "$term" $((right - 60 - nx + tx)) "$ty" || fail "the terminal did not move"
wait_for "the note at the right edge" -- at "$NOTE" $((right - width)) "$ny" ||
    fail "past the right edge the note is at $(corner_of "$NOTE"), expected $((right - width)) $ny"
move_client_to "$term" $((right - 600 - nx + tx)) "$ty" || fail "the terminal did not move"
wait_for "the note at its offset place" -- at "$NOTE" $((right - 600)) "$ny" ||
    fail "back from the edge the note is at $(corner_of "$NOTE"), expected its offset place $((right - 600)) $ny"

# Dragged by hand off the top, it stops with its strip on the screen. Each step waits for the
# note to get where the pointer took it, or to the top, where it stops.
drag_to() {
    local x y step to_y
    read -r x y < <(corner_of "$NOTE")
    xdotool mousemove $((x + 60)) $((y + 6)) mousedown 1
    for ((step = 1; step <= 4; step++)); do
        to_y=$((y + ($2 - y) * step / 4))
        xdotool mousemove $((x + 60 + ($1 - x) * step / 4)) $((to_y + 6))
        wait_for "step $step of the drag" -- at "$NOTE" $((x + ($1 - x) * step / 4)) $((to_y > 0 ? to_y : 0)) || break
    done
    xdotool mouseup 1
}
read -r nx ny < <(corner_of "$NOTE")
drag_to "$nx" -200
wait_for "the note at the top" -- at "$NOTE" "$nx" 0 || fail "dragged off the top the note is at $(corner_of "$NOTE"), expected $nx 0"

press_cross_and_expect_clean_end
echo ok
