#!/usr/bin/env bash
# The road of one attachment under the window manager the session runs (XSESSION_WM): attach
# through the dialog, follow a move by the same pixels, keep the place through a maximize (at
# once, and in two steps, one direction after the other), hide on minimize and show on restore,
# hide while shaded, stay above an activated window, come back after ten desktop switches, bring
# the dialog back with the star after clicks elsewhere and after a minimize, never show in a
# taskbar or pager, and never ask for the user's attention.
# Every step prints its name; a step the window manager cannot do is skipped by name, saying why.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
wm=${XSESSION_WM:?run under with-xsession.sh with a window manager}
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-wm-road-$wm-failure.png}

step() {
    echo "$wm: $*"
    [ -z "${note_states-}" ] || echo "step: $*" >>"$note_states"
}
skip() {
    local name=$1
    shift
    echo "$wm: SKIP $name: $*"
}

# What each window manager lets a user do. i3 tiles: it never iconifies a window and has no
# maximized state (full screen is its nearest), and it makes a desktop (a workspace) on demand.
# A full-screen window there covers every other window of its desktop, the note too.
can_minimize=1
zoom=maximized_vert,maximized_horz
shown_while_zoomed=1
[ "$wm" != i3 ] || {
    can_minimize=0
    zoom=fullscreen
    shown_while_zoomed=0
}

switch_desktop() {
    if [ "$wm" = i3 ]; then
        i3-msg -q "workspace number $(($1 + 1))"
    else
        wmctrl -s "$1"
    fi
    wait_for "desktop $1" -- on_current_desktop "$1" ||
        fail "the window manager did not switch to desktop $1"
}

# The note's and the dialog's states that keep them out of taskbars, task switchers and pagers,
# looked at after each step and reported together at the end, so that one missing state does not
# hide what the later steps would show.
missing_states=()
expect_no_taskbar_entry() {
    local window=$1 what=$2 state
    state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
    for atom in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
        [[ $state == *"$atom"* ]] || missing_states+=("$what lacks $atom after \"$step_name\"")
    done
}

# The note's corner, checked to be where it was.
expect_note_at() {
    wait_for "the note at $1 $2" -- at "$NOTE" "$1" "$2" ||
        fail "$3: the note is at $(corner_of "$NOTE"), expected $1 $2"
}

start_term "Matrix Term" 100 120 60x15
term=$TERM_WINDOW
start_note
# Every state the note is given on the way, among the steps' names, for the end: it never asks
# for attention.
note_states=$E2E_DIR/note-states
xprop -spy -id "$NOTE" _NET_WM_STATE >>"$note_states" 2>/dev/null &
E2E_PIDS+=($!)

has_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q "$2"; }
lacks_state() { ! has_state "$@"; }
supported() { xprop -root _NET_SUPPORTED | grep -q "$1"; }

step_name="attach through the dialog"
step "$step_name"
open_dialog
# A window manager takes the state off a window it no longer shows: the dialog is looked at
# while it is up.
expect_no_taskbar_entry "$DIALOG" "the dialog"
# The dialog is an ordinary dialog to the window manager: where it gives the terminal a title
# bar, the dialog has one too, which is what the user moves it by. A window type or hints that
# made it a bare panel (as the note is) would take that away from the user without a word.
read -r _ _ term_title _ < <(frame_extents_of "$term")
dialog_titled() {
    local top
    read -r _ _ top _ < <(frame_extents_of "$DIALOG")
    [ "$top" -gt 0 ]
}
if [ "$term_title" -gt 0 ]; then
    wait_for "the dialog's title bar" -- dialog_titled ||
        fail "$wm gave the dialog no title bar (frame $(frame_extents_of "$DIALOG"), the terminal's $(frame_extents_of "$term"))"
else
    skip "the dialog's title bar" "$wm gives the terminal none either"
fi
choose_program "Matrix Term "
press_apply
wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after Apply"
if xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_ABOVE; then
    wait_for "the note in the top band" -- above "$NOTE" || fail "the attached note is not in the always-on-top band"
else
    skip "the always-on-top state" "$wm has none (its floating windows stay above the tiled ones)"
fi
expect_no_taskbar_entry "$NOTE" "the note"
read -r nx ny < <(corner_of "$NOTE")
read -r tx ty < <(corner_of "$term")

step_name="follow a move"
move_client_to "$term" $((tx + 137)) $((ty + 61)) || fail "$wm did not move the terminal"
read -r tx2 ty2 < <(corner_of "$term")
expect_note_at $((nx + tx2 - tx)) $((ny + ty2 - ty)) "$step_name"
read -r nx2 ny2 < <(corner_of "$NOTE")
step "$step_name: the terminal moved by $((tx2 - tx)),$((ty2 - ty)), the note by $((nx2 - nx)),$((ny2 - ny))"
nx=$nx2 ny=$ny2 tx=$tx2 ty=$ty2
import -window root "$E2E_DIR/followed.png"
[ -z "${E2E_SCREENSHOT-}" ] || cp "$E2E_DIR/followed.png" "$E2E_SCREENSHOT"

step_name="keep the place through ${zoom/maximized_vert,maximized_horz/a maximize}"
step "$step_name"
# Where the note is seen, looked at every few milliseconds from the zoom to after the restore:
# a single place, or the note jumped on the way.
places=$E2E_DIR/places
: >"$places"
(while :; do
    corner_of "$NOTE" >>"$places" 2>/dev/null
    sleep 0.01
done) &
watcher=$!
E2E_PIDS+=("$watcher")
read -r _ _ tw th < <(geometry_of "$term")
wmctrl -i -r "$term" -b "add,$zoom"
# Zoomed, the terminal is larger than it was in both directions.
zoomed() {
    local w h
    read -r _ _ w h < <(geometry_of "$term")
    [ "$w" -gt "$tw" ] && [ "$h" -gt "$th" ]
}
wait_for "the terminal $zoom" -- zoomed || fail "$wm did not take the terminal to $zoom"
if [ "$shown_while_zoomed" = 1 ]; then
    shown_in_place() { viewable "$NOTE" && at "$NOTE" "$nx" "$ny"; }
    holds 0.5 "the note shown at $nx $ny" -- shown_in_place ||
        fail "$step_name, while $zoom: the note is $(viewable "$NOTE" && echo shown || echo hidden) at $(corner_of "$NOTE"), expected shown at $nx $ny"
else
    skip "the note shown while its terminal is $zoom" "$wm covers the note with it"
fi
wmctrl -i -r "$term" -b "remove,$zoom"
wait_for "the terminal restored" -- at "$term" "$tx" "$ty" || fail "$wm did not restore the terminal to $tx $ty"
wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after the restore"
expect_note_at "$nx" "$ny" "$step_name, after the restore"
# The watcher looks on a moment after the restore, for a late jump.
holds 0.3 "the note at $nx $ny" -- at "$NOTE" "$nx" "$ny" || fail "$step_name: the note left $nx $ny after the restore"
kill "$watcher"
wait "$watcher" 2>/dev/null
seen=$(grep -v "^$nx $ny\$" "$places" | grep . | sort -u | tr '\n' ',')
[ -z "$seen" ] || [ "$shown_while_zoomed" = 0 ] ||
    fail "$step_name: the note was seen at $seen on the way"
step "$step_name: the note stayed at $nx $ny through $(wc -l <"$places") looks"

step_name="keep the place through a maximize in two steps"
if [ "$zoom" = fullscreen ]; then
    skip "$step_name" "$wm has no maximized state"
else
    step "$step_name"
    # As some window managers carry out a maximize: one direction, then the other, and back.
    # Each half is held for longer than a new size takes to count as the terminal's restored
    # place. xfwm4 takes a request for one direction as the only one: there each direction is
    # taken alone.
    changes=(add,maximized_vert add,maximized_horz remove,maximized_vert remove,maximized_horz)
    [ "$wm" != xfwm4 ] ||
        changes=(add,maximized_vert remove,maximized_vert add,maximized_horz remove,maximized_horz)
    shown_in_place() { viewable "$NOTE" && at "$NOTE" "$nx" "$ny"; }
    for change in "${changes[@]}"; do
        atom=_NET_WM_STATE_${change#*,}
        atom=${atom^^}
        wmctrl -i -r "$term" -b "$change"
        if [[ $change == add,* ]]; then
            wait_for "$atom on the terminal" -- has_state "$term" "$atom" || fail "$wm did not $change the terminal"
        else
            wait_for "$atom off the terminal" -- lacks_state "$term" "$atom" || fail "$wm did not $change the terminal"
        fi
        holds 0.6 "the note shown at $nx $ny" -- shown_in_place ||
            fail "$step_name, after $change: the note is $(viewable "$NOTE" && echo shown || echo hidden) at $(corner_of "$NOTE"), expected shown at $nx $ny"
    done
    wait_for "the terminal restored" -- at "$term" "$tx" "$ty" || fail "$wm did not restore the terminal to $tx $ty"
fi

step_name="hide while shaded"
if supported _NET_WM_STATE_SHADED; then
    step "$step_name"
    wmctrl -i -r "$term" -b add,shaded
    wait_for "the terminal shaded" -- has_state "$term" _NET_WM_STATE_SHADED || fail "$wm did not shade the terminal"
    wait_for "the note to hide" -- hidden "$NOTE" || fail "the note stayed visible while its terminal is shaded"
    wmctrl -i -r "$term" -b remove,shaded
    wait_for "the note to come back" -- viewable "$NOTE" || fail "the note did not come back when its terminal was unshaded"
    expect_note_at "$nx" "$ny" "$step_name, after the unshade"
else
    skip "$step_name" "$wm does not shade windows"
fi

if [ "$can_minimize" = 1 ]; then
    step_name="hide on minimize"
    step "$step_name"
    xdotool windowminimize "$term"
    wait_for "the note to hide" -- hidden "$NOTE" || fail "the note stayed visible while its terminal is minimized"
    step_name="show on restore"
    step "$step_name"
    wmctrl -i -a "$term"
    wait_for "the note to come back" -- viewable "$NOTE" || fail "the note did not come back with its terminal"
    expect_note_at "$nx" "$ny" "$step_name"
    expect_no_taskbar_entry "$NOTE" "the note"
else
    skip "hide on minimize" "$wm does not minimize windows"
    skip "show on restore" "$wm does not minimize windows"
fi

step_name="stay above an activated window"
if [ "$wm" = i3 ]; then
    # i3 stacks its floating windows by focus and keeps no always-on-top band; a tiled window,
    # the usual case there, stays below every floating one, the note included.
    skip "$step_name" "$wm has no always-on-top band: an activated floating window covers the note"
else
step "$step_name"
# The note's own yellow, so that the picture cannot match on an empty screen.
expect_colour $((nx + 120)) $((ny + 60)) 255,255,0 "the note before a window covers it"
xterm -T "Cover Term" -bg gray50 -geometry 80x30+$((nx - 30))+$((ny - 30)) </dev/null >/dev/null 2>&1 &
cover_pid=$!
E2E_PIDS+=("$cover_pid")
wait_for "the covering xterm" -- window_named "Cover Term" || fail "the covering xterm did not appear"
cover=$(window_named "Cover Term")
wait_for "the covering xterm to be shown" -- viewable "$cover" || fail "the covering xterm is not shown"
wmctrl -i -a "$cover"
wait_for "the covering xterm active" -- active "$cover" || fail "the covering xterm is not active"
wait_for "the note stacked above the covering xterm" -- stacked_above "$NOTE" "$cover" ||
    fail "the note is below the activated window: stacking $(stacking_of "$NOTE" "$cover")"
holds 0.5 "the note's yellow over the covering xterm" -- colour_is $((nx + 120)) $((ny + 60)) 255,255,0 ||
    fail "the note's colour under an activated window: $(pixel_at $((nx + 120)) $((ny + 60)))"
kill "$cover_pid"
wait_for "the covering xterm to go" -- gone "$cover" || fail "the covering xterm did not go"
wmctrl -i -a "$term"
fi

step_name="desktop switch x10 and back"
step "$step_name"
# A note that comes back elsewhere is reported once the other steps have run.
drifted=
for ((i = 1; i <= 10; i++)); do
    switch_desktop 1
    wait_for "the note to hide" -- hidden "$NOTE" || fail "switch $i: the note shows on a desktop its terminal is not on"
    switch_desktop 0
    wait_for "the note to come back" -- viewable "$NOTE" || fail "switch $i: the note did not come back with its terminal"
    if [ -z "$drifted" ] && ! wait_for "the note back at $nx $ny" -- at "$NOTE" "$nx" "$ny"; then
        drifted="after switch $i the note came back at $(corner_of "$NOTE"), not at $nx $ny"
    fi
done
[ -z "$drifted" ] || drifted="$drifted; after ten, at $(corner_of "$NOTE")"
[ -z "$drifted" ] || step "$step_name: FAILED: $drifted"
expect_no_taskbar_entry "$NOTE" "the note"
move_client_to "$term" $((tx - 40)) $((ty + 30)) || fail "$wm did not move the terminal"
expect_note_at $((nx - 40)) $((ny + 30)) "following after the switches"
nx=$((nx - 40)) ny=$((ny + 30)) tx=$((tx - 40)) ty=$((ty + 30))

step_name="the dialog brought back by the star after clicks elsewhere"
step "$step_name"
# The order the window manager publishes when it takes the dialog: the dialog opened over the
# note in the top band is above it from its map, or a click on its first picture lands on the note.
# mutter gives a utility window no focus at its map, and stacks a window it maps without the focus
# just below the focused one, the terminal: in the band, that is under the note, until the dialog's
# activation raises it a moment later (mutter's stack log: the dialog managed on top, moved to the
# band's bottom, raised at the activation). Whether the order read after the map is the first or
# the second is chance there, so it is not looked at; the dialog above the note once active is.
map_order=0
if supported _NET_CLIENT_LIST_STACKING; then
    if [ "$wm" = mutter ]; then
        skip "the order at the dialog's map" "$wm stacks a window it maps without the focus below the focused one, in the band under the note"
    else
        map_order=1
    fi
fi
if [ "$map_order" = 1 ]; then
    stackings=$E2E_DIR/stackings
    xprop -root -spy _NET_CLIENT_LIST_STACKING >"$stackings" 2>/dev/null &
    stacking_spy=$!
    E2E_PIDS+=("$stacking_spy")
    wait_for "xprop -spy to report" -- test -s "$stackings" || fail "cannot watch the stacking order"
fi
open_dialog
# A window manager may give a window it has just mapped the focus only a moment later.
wait_for "the dialog active" -- active "$DIALOG" || fail "the star opened the dialog inactive"
if [ "$map_order" = 1 ]; then
    kill "$stacking_spy"
    while read -r stacking; do
        order=$(stacking_in "$stacking" "$DIALOG" "$NOTE")
        [ "$order" = "1 2" ] && fail "the dialog was mapped below the note: $stacking (dialog $(printf 0x%x "$DIALOG"), note $(printf 0x%x "$NOTE"))"
        [ "$order" = "2 1" ] && break
    done <"$stackings"
fi
if supported _NET_CLIENT_LIST_STACKING; then
    wait_for "the dialog above the note" -- stacked_above "$DIALOG" "$NOTE" ||
        fail "the star opened the dialog below the note: stacking $(stacking_of "$DIALOG" "$NOTE")"
fi
for round in 1 2 3; do
    # On the terminal, where neither the note nor the dialog lies.
    xdotool mousemove $((tx + 10)) $((ty + 10)) click 1
    wait_for "the terminal active" -- active "$term" ||
        fail "round $round: the click did not activate the terminal $term (active: $(xdotool getactivewindow), $(xdotool getmouselocation))"
    press_star
    wait_for "the dialog shown" -- viewable "$DIALOG" || fail "round $round: the star did not bring the dialog back"
    wait_for "the dialog active" -- active "$DIALOG" ||
        fail "round $round: the dialog came back inactive (active: $(xdotool getactivewindow))"
    if supported _NET_CLIENT_LIST_STACKING; then
        wait_for "the dialog above the note" -- stacked_above "$DIALOG" "$NOTE" ||
            fail "round $round: the dialog is below the note: stacking $(stacking_of "$DIALOG" "$NOTE")"
    fi
done

if [ "$wm" = mutter ]; then
    # It offers no minimize on a utility window, and does not carry out a request for one.
    skip "the dialog minimized and brought back" "$wm does not minimize the dialog"
elif [ "$can_minimize" = 1 ]; then
    step_name="the dialog minimized and brought back"
    step "$step_name"
    open_dialog
    xdotool windowminimize "$DIALOG"
    wait_for "the dialog minimized and off the screen" -- iconified "$DIALOG" || fail "$wm did not minimize the dialog"
    press_star
    wait_for "the dialog to be shown" -- viewable "$DIALOG" || fail "the star did not bring the minimized dialog back"
    restored() {
        state=$(xprop -id "$DIALOG" _NET_WM_STATE WM_STATE)
        [[ $state != *_NET_WM_STATE_HIDDEN* && $state != *Iconic* ]]
    }
    wait_for "the dialog restored" -- restored || fail "the dialog came back still minimized: $state"
    wait_for "the dialog active" -- active "$DIALOG" || fail "the dialog came back inactive"
    expect_no_taskbar_entry "$DIALOG" "the dialog"
    # Apply the same window again: the note goes on following it. openbox draws the restore
    # as a slide from where the dialog was iconified: the dialog is where it stays once two
    # readings agree.
    settled() {
        local x y
        read -r x y < <(corner_of "$DIALOG")
        holds 0.1 "the dialog at $x $y" -- at "$DIALOG" "$x" "$y" 2>/dev/null
    }
    wait_for "the dialog at rest" -- settled || fail "the dialog did not come to rest"
    read -r DX DY < <(corner_of "$DIALOG")
    export DX DY
    choose_program "Matrix Term "
    press_apply
    wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
    wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after Apply"
    move_client_to "$term" $((tx + 25)) "$ty" || fail "$wm did not move the terminal"
    expect_note_at $((nx + 25)) "$ny" "following after the second Apply"
    nx=$((nx + 25)) tx=$((tx + 25))
else
    skip "the dialog minimized and brought back" "$wm does not minimize windows"
fi

if [ "$wm" = i3 ]; then
    # What a tiling user mostly sticks a note to: a tiled window, which the layout moves.
    step_name="follow a tiled window the layout moves"
    step "$step_name"
    start_tiled() {
        xterm -class TiledTerm -T "$1" </dev/null >/dev/null 2>&1 &
        E2E_PIDS+=($!)
        wait_for "the tiled xterm \"$1\"" -- window_named "$1" || fail "the tiled xterm \"$1\" did not appear"
    }
    start_tiled "Tiled Term"
    tiled=$(window_named "Tiled Term")
    open_dialog
    choose_program "Tiled Term "
    press_apply
    wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
    wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after Apply"
    read -r _ _ tiled_w _ < <(geometry_of "$tiled")
    start_tiled "Tiled Other"
    # The layout makes room for the new window: the first one narrower.
    narrower() { [ "$(geometry_of "$tiled" | cut -d' ' -f3)" -lt "$tiled_w" ]; }
    wait_for "i3 to lay out the second tiled xterm" -- narrower || fail "i3 did not make room for the second tiled xterm"
    # Dragged near the terminal's corner, so that where the layout takes it is on the screen.
    read -r nx ny < <(corner_of "$NOTE")
    drag_note $((100 - nx)) $((120 - ny))
    read -r nx ny < <(corner_of "$NOTE")
    read -r tx ty < <(corner_of "$tiled")
    # The two tiled terminals trade places.
    other=$(window_named "Tiled Other")
    i3-msg -q "[id=$tiled] swap container with id $other" ||
        fail "i3 refused to swap the tiled terminals"
    moved_from() { [ "$(corner_of "$tiled")" != "$tx $ty" ]; }
    wait_for "the tiled terminal to move" -- moved_from || fail "i3 did not move the tiled terminal from $tx $ty"
    read -r tx2 ty2 < <(corner_of "$tiled")
    expect_note_at $((nx + tx2 - tx)) $((ny + ty2 - ty)) "$step_name"
    step "$step_name: the terminal moved by $((tx2 - tx)),$((ty2 - ty)), the note with it"
fi

step_name="no taskbar state missing"
step "$step_name"
if [ ${#missing_states[@]} -gt 0 ]; then
    printf '    %s\n' "${missing_states[@]}" >&2
    fail "the note or the dialog would show in a taskbar or pager"
fi
[ -z "$drifted" ] || fail "desktop switch x10 and back: $drifted"
step_name="never asked for attention"
if step "$step_name" && grep -q _NET_WM_STATE_DEMANDS_ATTENTION "$note_states"; then
    fail "the note asked for the user's attention, first in: $(grep -e '^step:' -e DEMANDS_ATTENTION "$note_states" |
        grep -m 1 -B 1 DEMANDS_ATTENTION | head -n 1)"
fi

press_cross_and_expect_clean_end
step "ok"
