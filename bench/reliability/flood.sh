#!/usr/bin/env bash
# Flood: the real program attached to a window while another client floods it, on a private X
# session with openbox. Prints, per row, what the flood made and the program's CPU time over it
# as a share of one core, and how soon the note followed a move of the target made half-way
# through; exits non-zero if the program printed anything, did not follow, or ended. Rows: the
# note idle beside its target; 100,000 made-up ConfigureNotify events a second sent to the target
# and its frame; 100,000 rewrites a second of the target's _NET_WM_STATE (real changes, with the
# value it has); 100,000 made-up ConfigureNotify events a second, one pixel large, sent to the
# note and its frame (each a new size, which the program checks with the X server).
#
#   bench/reliability/flood.sh [seconds a row (10)] [rate (100000)] [build folder (build/test)]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
rate=${2:-100000}
build=${3:-$root/build/test}
export KLEEVO=${KLEEVO:-$build/kleevo}
forge=${KLEEVO_X11_FORGE:-$(find "$build" -type f -name kleevo-x11-forge -perm -u+x | head -n 1)}
export KLEEVO_X11_WINDOWS=${KLEEVO_X11_WINDOWS:-$(find "$build" -type f -name kleevo-x11-windows -perm -u+x | head -n 1)}
for tool in "$KLEEVO" "$forge" "$KLEEVO_X11_WINDOWS"; do
    [ -x "$tool" ] || { echo "flood: missing $tool (build $build first)" >&2; exit 2; }
done

source "$root/tests/support/kleevo.sh"
source "$root/tests/support/xsession.sh"
xsession_start || exit 1
trap 'e2e_cleanup; xsession_stop' EXIT

start_tool_window "Flooded Window" 300x200+100+100
start_note
attach_to "Flooded Window"
read -r nx ny < <(corner_of "$NOTE")
read -r tx ty < <(corner_of "$TOOL_WINDOW")

# The program's CPU time so far, in clock ticks (user and system).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$KLEEVO_PID/stat"; }
hz=$(getconf CLK_TCK)
now() { date +%s.%N; }
place=0

# Runs the flood "$@" (or a sleep), moves the target half-way through, and prints the row: the
# flood, the program's CPU over it, and how long after the target got to its new place the note
# followed.
row() {
    local name=$1 before after start end made=0 flood= moved= followed= x y
    shift
    before=$(cpu_ticks)
    start=$(now)
    if [ $# -gt 0 ]; then
        "$@" >"$E2E_DIR/made" &
        flood=$!
    fi
    sleep "$(awk -v s="$seconds" 'BEGIN { print s / 4 }')"
    place=$((place + 1))
    x=$((100 + 40 * place)) y=$((100 + 30 * place))
    read -r left _ top _ < <(frame_extents_of "$TOOL_WINDOW")
    xdotool windowmove "$TOOL_WINDOW" $((x - left)) $((y - top))
    # The window manager may be busy with the flood itself.
    if wait_until $((seconds / 4)) at "$TOOL_WINDOW" "$x" "$y"; then
        moved=$(now)
        wait_until $((seconds / 4)) at "$NOTE" $((nx + x - tx)) $((ny + y - ty)) && followed=$(now)
    fi
    if [ -n "$flood" ]; then
        wait "$flood" || fail "the flood failed: $*"
        made=$(cat "$E2E_DIR/made")
    else
        sleep "$(awk -v s="$seconds" -v t0="$start" -v t="$(now)" 'BEGIN { r = s - (t - t0); printf "%.3f", (r > 0 ? r : 0) }')"
    fi
    end=$(now)
    after=$(cpu_ticks)
    kill -0 "$KLEEVO_PID" 2>/dev/null || fail "the program ended during: $name"
    [ -n "$moved" ] || echo "flood: the window manager did not move the target during: $name"
    [ -z "$moved" ] || [ -n "$followed" ] || fail "the note did not follow during: $name"
    awk -v name="$name" -v made="$made" -v ticks=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
        -v moved="$moved" -v followed="$followed" \
        'BEGIN { t = e - s; lag = moved == "" ? "   -" : sprintf("%4.0f", 1000 * (followed - moved))
                 printf "%-44s %8d in %5.2f s (%6.0f/s)   CPU %5.1f ms/s = %4.1f %% of a core   followed in %s ms\n",
                 name, made, t, made / t, 1000 * ticks / hz / t, 100 * ticks / hz / t, lag }'
}

echo "flood: $seconds s a row, $rate a second, against $KLEEVO on $DISPLAY ($(nproc) cores)"
row "idle, attached"
row "made-up ConfigureNotify to target and frame" "$forge" configure "$TOOL_WINDOW" "$rate" "$seconds"
row "rewrites of the target's _NET_WM_STATE" "$forge" state "$TOOL_WINDOW" "$rate" "$seconds"
row "made-up ConfigureNotify (1x1) to the note" "$forge" configure "$NOTE" "$rate" "$seconds"
expect_quiet_stderr
echo "flood: nothing on stderr; the note followed"
