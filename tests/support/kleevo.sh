# shellcheck shell=bash
# shellcheck disable=SC2034 # TERM_WINDOW, DIALOG, DX and DY are for the scripts that source this
# Drives the real program on a private X session as a user does, and checks it from outside: for
# the end-to-end tests, the reliability tests and the benchmarks. Source it after
# tests/support/xsession.sh has started the session (or run the script under with-xsession.sh).
# KLEEVO must name the built program. Every wait goes through wait_for (tests/support/wait.sh),
# which this sources.

set -u
# shellcheck source=tests/support/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kleevo-e2e.XXXXXX")
mkdir -m 700 "$E2E_DIR/runtime"
export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        { kill "$pid" && wait "$pid"; } 2>/dev/null || true
    done
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$E2E_DIR/kleevo.err" ] && sed 's/^/    stderr: /' "$E2E_DIR/kleevo.err" >&2
    if [ -n "${E2E_SHOT_ON_FAIL-}" ]; then
        import -window root "$E2E_SHOT_ON_FAIL" 2>/dev/null && echo "screenshot: $E2E_SHOT_ON_FAIL" >&2
    fi
    exit 1
}

# The benchmarks' wait: wait_for with a deadline of its own, $1 seconds, for what a benchmark
# times or floods on purpose. The tests use wait_for alone, with its one deadline.
wait_until() {
    local seconds=$1
    shift
    KLEEVO_WAIT_SECONDS=$seconds wait_for "$*" -- "$@" 2>/dev/null
}

# Starts the program with its stderr in $E2E_DIR/kleevo.err; sets KLEEVO_PID.
start_kleevo() {
    "$KLEEVO" </dev/null >"$E2E_DIR/kleevo.out" 2>"$E2E_DIR/kleevo.err" &
    KLEEVO_PID=$!
    E2E_PIDS+=("$KLEEVO_PID")
}

# The first viewable X window of a process, by its _NET_WM_PID.
window_of_pid() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        echo "$id"
        return 0
    done
    return 1
}

# The window titled exactly $1.
window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# "x y width height" of a window's client area in root coordinates.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The colour of one screen pixel as "r,g,b".
pixel_at() {
    import -window root "$E2E_DIR/pixel.png" 2>/dev/null
    convert "$E2E_DIR/pixel.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

# The colour of the screen pixel ($2, $3) from the note's client corner.
pixel_at_note() {
    local x y
    read -r x y < <(corner_of "$NOTE")
    pixel_at $((x + $1)) $((y + $2))
}
# Whether window $1, a note just started, shows its yellow, well inside at any dpi: painted, not
# just mapped.
painted() {
    local x y
    read -r x y < <(corner_of "$1")
    colour_is $((x + 120)) $((y + 90)) 255,255,0
}

# Whether the screen pixel at ($1, $2) is "r,g,b" $3.
colour_is() { [ "$(pixel_at "$1" "$2")" = "$3" ]; }

# Waits for the screen pixel at ($1, $2) to show "r,g,b" $3: the colour a window paints, which
# comes a moment after the window is mapped. Fails, naming $4 and the colour seen, if it never
# does.
expect_colour() {
    wait_for "$4 to show $3 at $1,$2" -- colour_is "$1" "$2" "$3" ||
        fail "$4: expected $3 at $1,$2, got $(pixel_at "$1" "$2")"
}

# The processor time process $1 has used, in clock ticks (user and system).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Fails unless the program printed nothing on stderr.
expect_quiet_stderr() {
    if [ -s "$E2E_DIR/kleevo.err" ]; then
        sed 's/^/    stderr: /' "$E2E_DIR/kleevo.err" >&2
        fail "the program printed on stderr"
    fi
}

expect_eq() {
    [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}

# Starts the program and waits for its note; sets KLEEVO_PID and NOTE.
start_note() {
    start_kleevo
    wait_for "the note's window" -- window_of_pid "$KLEEVO_PID" || fail "no note window"
    NOTE=$(window_of_pid "$KLEEVO_PID")
    wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown"
    wait_for "the note's first paint" -- painted "$NOTE" ||
        fail "the note is not painted: $(pixel_at_note 120 90) where its yellow should be"
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$1"; }
# Whether process $1 has ended (or is a zombie waiting for this shell to reap it).
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]; }
# Whether the window is gone from the server.
gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }
# Whether the window manager shows the desktop numbered $1.
on_current_desktop() { [ "$(current_desktop)" = "$1" ]; }
# Whether window $1 has the keyboard focus, as the window manager says.
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ]; }

# "x y" of a window's client corner in root coordinates.
corner_of() { geometry_of "$1" | cut -d' ' -f1,2; }
at() { [ "$(corner_of "$1")" = "$2 $3" ]; }

# Whether the note is in the always-on-top band.
above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }

# Starts an xterm titled $1 at +$2+$3, $4 characters large (default 40x10), and waits for it;
# sets TERM_PID and TERM_WINDOW.
start_term() {
    xterm -T "$1" -geometry "${4:-40x10}+$2+$3" </dev/null >/dev/null 2>&1 &
    TERM_PID=$!
    E2E_PIDS+=("$TERM_PID")
    wait_for "xterm \"$1\"" -- window_named "$1" || fail "xterm \"$1\" did not appear"
    TERM_WINDOW=$(window_named "$1")
}

# Whether window $1 stands still: at one place for 0.3 s. openbox draws a restore as the frame
# growing from the bottom of the screen, and the note follows its target there: a press on the
# note aims at where the note is once it stands still.
still() {
    local x y
    read -r x y < <(corner_of "$1")
    holds 0.3 "window $1 at $x $y" -- at "$1" "$x" "$y" 2>/dev/null
}
wait_still() { wait_for "window $1 to stand still" -- still "$1" || fail "window $1 does not come to rest: at $(corner_of "$1")"; }

# Presses the star: the left half of the picture at the note's top right.
press_star() {
    local nx ny
    wait_still "$NOTE"
    read -r nx ny < <(corner_of "$NOTE")
    xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
}

# Presses the cross, the right half of the picture at the note's top right, and checks that the
# program ended at once with status 0 and nothing on stderr. $1, if given, says when.
press_cross_and_expect_clean_end() {
    local nx ny status=0
    wait_still "$NOTE"
    read -r nx ny < <(corner_of "$NOTE")
    xdotool mousemove $((nx + 230)) $((ny + 5)) click 1
    wait_for "the program to end" -- ended "$KLEEVO_PID" || fail "the cross did not end the program${1:+ $1}"
    wait "$KLEEVO_PID" || status=$?
    expect_eq "$status" 0 "exit status"
    expect_quiet_stderr
}

# Waits for the program to end by itself after $1 (what happened, for the failure messages), and
# checks that it said why in one line on stderr that starts with $2, and exited non-zero, not by
# a signal.
expect_ended_with_one_line() {
    local cause=$1 message=$2 status=0 lines
    wait_for "the program to end" -- ended "$KLEEVO_PID" || fail "the program is still running after $cause"
    wait "$KLEEVO_PID" || status=$?
    [ "$status" -ne 0 ] || fail "exit status 0 after $cause"
    [ "$status" -lt 128 ] || fail "the program died of signal $((status - 128))"
    lines=$(wc -l <"$E2E_DIR/kleevo.err")
    [ "$lines" -eq 1 ] || fail "expected one line on stderr, got $lines"
    grep -q "^$message" "$E2E_DIR/kleevo.err" || fail "unexpected message: $(cat "$E2E_DIR/kleevo.err")"
    echo "ok: status $status, $(cat "$E2E_DIR/kleevo.err")"
}

# Presses the star and waits for the dialog to be shown; sets DIALOG, DX and DY.
open_dialog() {
    press_star
    wait_for "the dialog" -- window_named "Kleevo Note Configuration" || fail "the star opened no dialog"
    DIALOG=$(window_named "Kleevo Note Configuration")
    wait_for "the dialog to be shown" -- viewable "$DIALOG" || fail "the dialog is not shown"
    read -r DX DY < <(corner_of "$DIALOG")
}

# Moves the open dialog so that its frame lands at ($1, $2), out of the way of other windows, and
# waits for the move; updates DX and DY.
move_dialog_to() {
    xdotool windowmove "$DIALOG" "$1" "$2"
    dialog_moved() { [ "$(corner_of "$DIALOG")" != "$DX $DY" ]; }
    wait_for "the dialog to move" -- dialog_moved || fail "the dialog did not move"
    read -r DX DY < <(corner_of "$DIALOG")
}

# The program's pop-ups on screen (a drop-down list, a menu): its viewable windows that the
# window manager does not manage.
popups() {
    local window
    for window in $(xdotool search --all --onlyvisible --pid "$KLEEVO_PID" 2>/dev/null); do
        xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$window"
    done
}
popup_open() { [ -n "$(popups)" ]; }
popup_closed() { [ -z "$(popups)" ]; }

# Clicks at ($1, $2) and waits for the drop-down list the click opens.
open_popup_at() {
    xdotool mousemove "$1" "$2" click 1
    wait_for "the drop-down list to open" -- popup_open || fail "the click at $1,$2 opened no drop-down list"
}

# The bottom-to-top order in which the window manager stacks the windows given, as their
# positions among the arguments: "2 1" when the second is below the first.
stacking_of() { stacking_in "$(xprop -root _NET_CLIENT_LIST_STACKING)" "$@"; }
# The same, in a stacking as xprop prints it ($1), for the windows that follow.
stacking_in() {
    local stacking=$1 id wanted i
    shift
    for id in $(echo "$stacking" | sed 's/.*# //; s/,//g'); do
        i=0
        for wanted in "$@"; do
            i=$((i + 1))
            [ $((id)) = $((wanted)) ] && echo "$i"
        done
    done | tr '\n' ' ' | sed 's/ $//'
}
# Whether the window manager stacks window $1 above window $2.
stacked_above() { [ "$(stacking_of "$1" "$2")" = "2 1" ]; }

# Types $1 into the program chooser, replacing what was there.
choose_program() {
    xdotool mousemove $((DX + 150)) $((DY + 12)) click 1 key ctrl+a type "$1"
}

apply_position() { echo $((DX + 247)) $((DY + 125)); }

# shellcheck disable=SC2120 # the scripts pass xdotool's click options (--repeat N)
press_apply() {
    local x y
    read -r x y < <(apply_position)
    xdotool mousemove "$x" "$y" click "$@" 1
}

# The failure message boxes on screen: the program's viewable windows titled "Kleevo" other
# than the note.
message_boxes() {
    xdotool search --all --onlyvisible --pid "$KLEEVO_PID" --name '^Kleevo$' 2>/dev/null | grep -vx "$NOTE"
}
message_open() { [ -n "$(message_boxes)" ]; }
message_closed() { [ -z "$(message_boxes)" ]; }

# Presses OK (Return, once the message has the focus: a click on the dialog under it may have
# taken the focus away) and waits for the message to close.
dismiss_message() {
    local box
    box=$(message_boxes | head -n 1)
    [ -n "$box" ] || fail "no failure message to dismiss"
    xdotool windowactivate --sync "$box" key Return 2>/dev/null
    wait_for "the failure message to close" -- message_closed || fail "the failure message did not close"
}

# Attaches the note to the window titled $1 through the dialog.
attach_to() {
    open_dialog
    choose_program "$1 "
    press_apply
    wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog (attaching to \"$1\")"
    wait_for "the note to be shown" -- viewable "$NOTE" || fail "the note is not shown after Apply"
}

# "left right top bottom" of the frame around a managed window, "0 0 0 0" where the window
# manager publishes none (i3 does not).
frame_extents_of() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)
    if [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
        echo "${BASH_REMATCH[@]:1}"
    else
        echo 0 0 0 0
    fi
}

# Moves a managed window so that its client corner lands at ($2, $3): xdotool places the frame.
move_client_to() {
    local left top
    read -r left _ top _ < <(frame_extents_of "$1")
    xdotool windowmove "$1" $(($2 - left)) $(($3 - top))
    wait_for "the window at $2 $3" -- at "$1" "$2" "$3"
}

# Takes the note (or window $1) out of the top band by hand and waits until a follow tick has put
# it back: the proof that the timer still runs. The property is watched, so that the test sees
# the band go and come back rather than a reading from before the window manager acted.
expect_put_back_on_top() {
    local window=${1:-$NOTE} spy=$E2E_DIR/state.spy watcher
    : >"$spy"
    xprop -spy -id "$window" _NET_WM_STATE >"$spy" 2>/dev/null &
    watcher=$!
    wait_for "xprop -spy to report" -- test -s "$spy" || fail "cannot watch the state of window $window"
    wmctrl -i -r "$window" -b remove,above
    # Seen gone and then back; or, when it comes back before xprop reads the removal (the two
    # changes then both read as above), two changes since the first reading and in the band now.
    put_back() {
        awk '!/ABOVE/ {gone = 1} /ABOVE/ && gone {back = 1} END {exit !back}' "$spy" ||
            { [ "$(wc -l <"$spy")" -ge 3 ] && tail -n 1 "$spy" | grep -q ABOVE && above "$window"; }
    }
    local back=0
    wait_for "window $window back on top" -- put_back && back=1
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    [ "$back" = 1 ] || fail "nothing put window $window back on top: is the follow timer running? ($(tr '\n' '|' <"$spy"))"
}

# Whether a window's client corner is within a pixel of ($2, $3): where a drag at a fractional
# scale, which moves by whole logical pixels, lands.
within_a_pixel() {
    local x y
    read -r x y < <(corner_of "$1")
    [ $((x - $2)) -ge -1 ] && [ $((x - $2)) -le 1 ] && [ $((y - $3)) -ge -1 ] && [ $((y - $3)) -le 1 ]
}

# Moves the pointer, its button held on window $1, to ($2, $3) in $6 steps (default 4), as a
# hand would, and waits after each step until the window has followed it to within a pixel, so
# that every motion lands on a window that is where the one before took it, however slow the
# machine. ($4, $5) is where the press was, relative to the window's client corner.
drag_window_steps() {
    local window=$1 to_x=$2 to_y=$3 off_x=$4 off_y=$5 steps=${6:-4} x y step
    read -r x y < <(corner_of "$window")
    for ((step = 1; step <= steps; step++)); do
        xdotool mousemove $((x + off_x + (to_x - x) * step / steps)) $((y + off_y + (to_y - y) * step / steps))
        wait_for "step $step of the drag" -- within_a_pixel "$window" $((x + (to_x - x) * step / steps)) $((y + (to_y - y) * step / steps)) ||
            return 1
    done
}

# Drags the note by its strip by ($1, $2) pixels, in a few steps as a hand would, and waits for
# it to get there.
drag_note() {
    local nx ny
    wait_still "$NOTE"
    read -r nx ny < <(corner_of "$NOTE")
    xdotool mousemove $((nx + 60)) $((ny + 6)) mousedown 1
    drag_window_steps "$NOTE" $((nx + $1)) $((ny + $2)) 60 6 ||
        { xdotool mouseup 1; fail "the note did not follow the drag to $((nx + $1)) $((ny + $2)): it is at $(corner_of "$NOTE")"; }
    xdotool mouseup 1
    wait_for "the note at the drag's end" -- at "$NOTE" $((nx + $1)) $((ny + $2)) ||
        fail "the drag left the note at $(corner_of "$NOTE"), expected $((nx + $1)) $((ny + $2))"
}

# The outer corner of a framed window: its client corner less the frame's extents.
frame_corner_of() {
    local x y left top
    read -r x y < <(corner_of "$1")
    read -r left _ top _ < <(frame_extents_of "$1")
    echo $((x - left)) $((y - top))
}

# The desktop a window is on, as _NET_WM_DESKTOP says (4294967295: every desktop); empty when it
# says nothing.
desktop_of() { xprop -id "$1" _NET_WM_DESKTOP 2>/dev/null | sed -n 's/.*= //p'; }
current_desktop() { xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | sed -n 's/.*= //p'; }
on_desktop() { [ "$(desktop_of "$1")" = "$2" ]; }

# Goes to desktop $1 as the user does, and waits until the window manager is there.
switch_desktop() {
    wmctrl -s "$1"
    wait_for "desktop $1" -- on_current_desktop "$1" ||
        fail "the window manager did not go to desktop $1"
}

# The window manager's frame around window $1: its ancestor that is a child of the root (the
# window itself when it has no frame).
frame_of() {
    local window=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    while parent=$(xwininfo -tree -id "$window" 2>/dev/null | awk '/Parent window id:/ {print $4}') &&
        [ -n "$parent" ] && [ $((parent)) != $((root)) ]; do
        window=$parent
    done
    echo $((window))
}

# Whether window $1 is minimized and gone from the screen: openbox draws the minimize by
# shrinking the frame for a moment after the window itself is unmapped, and takes no clicks
# until it is done.
iconified() { hidden "$1" && hidden "$(frame_of "$1")"; }

# Watches window $1's _NET_WM_STATE from now on, into a file of its own (one line per change);
# sets STATE_SPY to the file. Ended with the script.
watch_state() {
    STATE_SPY=$E2E_DIR/state-$1.$RANDOM
    xprop -spy -id "$1" _NET_WM_STATE >"$STATE_SPY" 2>/dev/null &
    E2E_PIDS+=("$!")
    wait_for "xprop -spy to report" -- test -s "$STATE_SPY" || fail "cannot watch the state of window $1"
}
# Whether the window watched by watch_state has been minimized since, even for a moment (the
# program may show it again at once), and shown again after if $1 is "and-back".
was_minimized() {
    awk -v back="${1-}" '/_NET_WM_STATE_HIDDEN/ {seen = 1} !/_NET_WM_STATE_HIDDEN/ && seen {again = 1}
        END {exit !(seen && (back != "and-back" || again))}' "$STATE_SPY"
}

# Whether the window manager has a window minimized (or hidden, as some hide the windows of
# other desktops).
minimized() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }

# Fails unless the window is viewable within three seconds, or hidden within three seconds.
expect_shown() { wait_for "$2 to be shown" -- viewable "$1" || fail "$2 is not shown ($(xprop -id "$1" _NET_WM_STATE WM_STATE 2>&1 | tr '\n\t' '  '))"; }
expect_hidden() { wait_for "$2 to hide" -- hidden "$1" || fail "$2 is shown"; }

# Keeps $1 hidden for $2 seconds (the note does not come back a tick later).
stays_hidden() { holds "$2" "window $1 hidden" -- hidden "$1"; }

# Puts a window titled $1 at $2 (WxH+X+Y) on the display with kleevo-x11-windows ($KLEEVO_X11_WINDOWS)
# and waits until the window manager has taken it; sets TOOL_PID and TOOL_WINDOW (decimal).
start_tool_window() {
    local ids=$E2E_DIR/tool.$RANDOM
    "$KLEEVO_X11_WINDOWS" --net-name "$1" --geometry "$2" </dev/null >"$ids" 2>/dev/null &
    TOOL_PID=$!
    E2E_PIDS+=("$TOOL_PID")
    wait_for "kleevo-x11-windows to put up \"$1\"" -- test -s "$ids" || fail "kleevo-x11-windows did not put up \"$1\""
    TOOL_WINDOW=$(($(head -n 1 "$ids")))
}
