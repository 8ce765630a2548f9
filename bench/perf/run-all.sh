#!/usr/bin/env bash
# Measures how light the note is, on a private Xvfb 1280x800 desktop with openbox at 96 dpi, and
# writes the table in docs/performance.md: the window-list snapshot beside wmctrl -lG, opening the
# dialog, one follow tick, the follow lag, the idle cost, start-up beside a bare Qt window, memory,
# and stalls with a 1 MB note text. Builds what it needs first. Every comparison is made in the
# same run, on the same desktop; times are medians with their range (min-max) over the
# repetitions.
#
#   bench/perf/run-all.sh [SOAK_SECONDS]
#   bench/perf/run-all.sh --snapshot [WINDOW_COUNT...]
#
#   SOAK_SECONDS            how long the memory soak runs attached, refreshing the list 1,000
#                           times (default 120; 600 is the full ten minutes)
#   --snapshot              only the window-list snapshot beside wmctrl -lG, on desktops of the
#                           given sizes (default 50 500 2000), and one placement and one title
#                           read; prints its table and leaves docs/performance.md alone
#   KLEEVO_PERF_BUILD_DIR   build dir (default: build/perf at the top of the tree)
#   KLEEVO_PERF_RUNS        repetitions of each measurement (default: 10)
#
# Needs cmake, Qt 6, Google Benchmark, Xvfb, openbox, xterm, xdotool, wmctrl, x11-utils,
# hyperfine and python3. Takes about eight minutes plus the soak; openbox alone needs about a
# minute to take 2,000 windows. Everything it starts it ends again by PID.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KLEEVO_PERF_BUILD_DIR:-$repo/build/perf}
runs=${KLEEVO_PERF_RUNS:-10}
if [ "${1-}" = --snapshot ]; then
    shift
    snapshot_only=1
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(50 500 2000)
    targets=(kleevo_x11_bench kleevo-x11-windows)
    tools=(cmake Xvfb openbox wmctrl xprop hyperfine python3)
else
    snapshot_only=0
    soak=${1:-120}
    counts=(50 500 2000)
    targets=(kleevo kleevo_x11_bench kleevo-x11-windows kleevo_note_bench kleevo-stall-probe
             kleevo-perf-probe kleevo-bare-window)
    tools=(cmake Xvfb openbox xterm xdotool wmctrl xwininfo xprop hyperfine python3)
fi

for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "run-all: $tool is not installed" >&2; exit 1; }
done

echo "Building in $build ..."
mkdir -p "$build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLEEVO_BENCH=ON >"$build/perf-configure.log" 2>&1 ||
    { cat "$build/perf-configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" \
    >"$build/perf-build.log" 2>&1 || { tail -n 30 "$build/perf-build.log" >&2; exit 1; }
find_built() { find "$build" -type f -name "$1" -perm -u+x | head -n 1; }
export KLEEVO=$build/kleevo
snapshot_bench=$(find_built kleevo_x11_bench)
windows_tool=$(find_built kleevo-x11-windows)
if [ "$snapshot_only" = 0 ]; then
    note_bench=$(find_built kleevo_note_bench)
    stall_probe=$(find_built kleevo-stall-probe)
    probe=$(find_built kleevo-perf-probe)
    bare=$(find_built kleevo-bare-window)
fi

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start
# shellcheck source=tests/support/kleevo.sh
source "$repo/tests/support/kleevo.sh"
out=$XSESSION_DIR/results
mkdir -p "$out"
# Ours first, while the display is still up; then the session.
trap 'e2e_cleanup; xsession_stop' EXIT

# None at all is no list: grep finds nothing and says so, which is no failure here.
client_count() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l || true; }

# Fills the desktop with $1 titled windows and waits until they are all there; sets HELPER.
fill_desktop() {
    "$windows_tool" --count "$1" --net-name "bench window {n}" --geometry 200x100+10+10 \
        >"$out/windows.$1" &
    HELPER=$!
    E2E_PIDS+=("$HELPER")
    until [ "$(wc -l <"$out/windows.$1")" -ge "$1" ]; do
        kill -0 "$HELPER" 2>/dev/null || fail "the window helper failed"
        sleep 0.2
    done
}

# Ends the windows of fill_desktop and waits for openbox to let go of them, so that the next
# desktop starts from $1 clients again.
empty_desktop() {
    { kill "$HELPER" && wait "$HELPER"; } 2>/dev/null || true
    local i
    for ((i = 0; i < 1200; i++)); do
        [ "$(client_count)" -le "$1" ] && break
        sleep 0.1
    done
}

# The window-list snapshot on the desktop of $1 windows, and wmctrl -lG on the same desktop;
# with $2, benchmarks of the same binary to run beside it.
time_snapshot() {
    local filter="^BM_Snapshot/$1/${2:+|$2}"
    KLEEVO_BENCH_WINDOWS=$1 "$snapshot_bench" --benchmark_filter="$filter" \
        --benchmark_repetitions="$runs" --benchmark_out="$out/snapshot.$1.json" \
        --benchmark_out_format=json >"$out/snapshot.$1.log" 2>&1 ||
        { cat "$out/snapshot.$1.log" >&2; fail "the snapshot benchmark failed"; }
    hyperfine --shell=none --warmup 3 --runs "$runs" --export-json "$out/wmctrl.$1.json" \
        'wmctrl -lG' >/dev/null 2>&1 || fail "hyperfine failed"
    wmctrl -lG | wc -l >"$out/wmctrl-lines.$1"
}

if [ "$snapshot_only" = 1 ]; then
    for count in "${counts[@]}"; do
        echo "Desktop of $count windows ..."
        before=$(client_count)
        fill_desktop "$count"
        reads=
        [ "$count" != "${counts[0]}" ] || reads="^BM_PlacementRead/|^BM_TitleRead/"
        time_snapshot "$count" "$reads"
        empty_desktop "$before"
    done
    python3 "$here/table.py" --snapshot "$out" "${counts[@]}"
    exit 0
fi

# ---- start to note viewable, beside the bare window, alternating
echo "Start-up, $runs runs each ..."
: >"$out/start.kleevo"
: >"$out/start.bare"
for ((i = 0; i < runs; i++)); do
    "$probe" start "$KLEEVO" >>"$out/start.kleevo" 2>/dev/null || fail "the note never became viewable"
    "$probe" start "$bare" >>"$out/start.bare" 2>/dev/null || fail "the bare window never became viewable"
done

# The reference for memory: the bare window's resident set 5 s after its start.
"$bare" </dev/null >/dev/null 2>&1 &
bare_pid=$!
E2E_PIDS+=("$bare_pid")
sleep 5
awk '/^VmRSS:/ {print $2}' "/proc/$bare_pid/status" >"$out/rss.bare"
{ kill "$bare_pid" && wait "$bare_pid"; } 2>/dev/null || true

# ---- one follow tick, on a real window and on the fake desktop
echo "Follow tick ..."
"$note_bench" --benchmark_filter='BM_FollowTick' --benchmark_repetitions="$runs" \
    --benchmark_out="$out/tick.json" --benchmark_out_format=json >"$out/tick.log" 2>&1 ||
    { cat "$out/tick.log" >&2; fail "the follow tick benchmark failed"; }

# ---- the real program attached to an idle xterm
echo "Follow lag and idle cost ..."
start_term "Perf Term" 100 100 60x20
started=$SECONDS
start_note
kleevo_pid=$KLEEVO_PID
sleep 0.5
attach_to "Perf Term"
sleep $((started + 5 - SECONDS > 0 ? started + 5 - SECONDS : 0))
awk '/^VmRSS:/ {print $2}' "/proc/$kleevo_pid/status" >"$out/rss.start"

"$probe" follow "$TERM_WINDOW" "$NOTE" 20 >"$out/lag" || fail "the follow lag probe failed"

# The note is back at rest: 60 s of nothing, its CPU time read at the start and every 10 s.
# The idle figure is about a tenth of a second a minute, which /proc/PID/stat rounds to whole
# clock ticks (10 ms); the threads' schedstat counts the same run time in nanoseconds. (A thread
# that ended would drop out of that sum; none do while the note is at rest.)
sleep 2
clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$kleevo_pid/stat"; }
cpu_ns() { cat "/proc/$kleevo_pid"/task/*/schedstat | awk '{ns += $1} END {printf "%d\n", ns}'; }
: >"$out/idle"
previous=$(cpu_ns)
first=$previous
for ((i = 0; i < 6; i++)); do
    sleep 10
    now=$(cpu_ns)
    echo "$((now - previous))" >>"$out/idle"
    previous=$now
done
echo "$((previous - first)) 1000000000" >"$out/idle.total"

# ---- stalls with a 1 MB note text, in a program of their own attached to the same xterm
echo "1 MB note text ..."
: >"$out/stall"
for kind in lines paragraph blob longest; do
    for ((i = 0; i < 3; i++)); do
        "$stall_probe" "$kind" "Perf Term " 2>>"$out/stall.err" | sed "s/^/$kind /" >>"$out/stall" ||
            fail "the stall probe failed"
    done
done

# ---- the window-list snapshot on desktops of 50, 500 and 2,000 windows; the dialog and the
# memory soak on the one of 500
for count in "${counts[@]}"; do
    echo "Desktop of $count windows ..."
    before=$(client_count)
    fill_desktop "$count"
    time_snapshot "$count"

    if [ "$count" = 500 ]; then
        "$note_bench" --benchmark_filter='BM_DialogOpen|BM_BareShow' --benchmark_repetitions=3 \
            --benchmark_out="$out/dialog.json" --benchmark_out_format=json >"$out/dialog.log" 2>&1 ||
            { cat "$out/dialog.log" >&2; fail "the dialog benchmark failed"; }

        echo "Memory soak, $soak s, 1,000 refreshes of the list ..."
        # Each round opens the dialog with the star, which takes the list anew, and closes it with
        # Apply, as a user who looks through the list and keeps the window would. (Switching the
        # focus back and forth refreshes nothing when quick: the toolkit takes a focus that comes
        # back within a moment for no change at all.)
        : >"$out/rss.samples"
        : >"$out/soak.retries"
        soak_start=$SECONDS
        cpu_before=$(cpu_ticks)
        for ((i = 0; i < 1000; i++)); do
            round_start=$(date +%s%N)
            press_star
            wait_until 5 viewable "$DIALOG" || fail "the star did not open the dialog (round $i)"
            press_apply
            if ! wait_until 5 hidden "$DIALOG"; then
                # Once seen in a run of thousands, never again by hand: keep the screen, press
                # Apply once more and count it.
                import -window root "$build/perf-soak-round-$i.png" 2>/dev/null || true
                press_apply
                wait_until 5 hidden "$DIALOG" || fail "Apply did not close the dialog (round $i; screen in $build/perf-soak-round-$i.png)"
                echo "$i" >>"$out/soak.retries"
            fi
            if ((i % 100 == 99)); then
                awk '/^VmRSS:/ {print $2}' "/proc/$kleevo_pid/status" >>"$out/rss.samples"
            fi
            # Spread over the soak; a short soak runs the rounds back to back.
            left=$(((soak * 1000000000 / 1000) - ($(date +%s%N) - round_start)))
            ((left <= 0)) || sleep "$(awk -v ns="$left" 'BEGIN {printf "%.3f", ns / 1e9}')"
        done
        while ((SECONDS - soak_start < soak)); do sleep 1; done
        echo "$((SECONDS - soak_start))" >"$out/soak.seconds"
        # The refreshes are what the program spent its time on: a check that they happened.
        echo "$(($(cpu_ticks) - cpu_before)) $clock_ticks" >"$out/soak.cpu"
        awk '/^VmRSS:/ {print $2}' "/proc/$kleevo_pid/status" >"$out/rss.end"
        kill -0 "$kleevo_pid" || fail "the program ended during the soak"
    fi

    empty_desktop "$before"
done
if [ -s "$E2E_DIR/kleevo.err" ]; then
    echo "run-all: the program printed on stderr:" >&2
    cat "$E2E_DIR/kleevo.err" >&2
fi

python3 "$here/table.py" "$out" "$soak" "$repo/docs/performance.md"
