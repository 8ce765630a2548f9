#!/usr/bin/env bash
# Measures how light the note is, on a private Xvfb 1280x800 desktop with openbox at 96 dpi, and
# prints one table: the window-list snapshot beside wmctrl -lG, opening the dialog, one follow
# tick, the follow lag, the idle cost, start-up beside a bare Qt window, memory, and stalls with
# a 1 MB note text. Builds what it needs first. Every comparison is made in the same run, on the
# same desktop; times are medians with their range (min-max) over the repetitions.
#
#   bench/perf/run-all.sh [SOAK_SECONDS]
#
#   SOAK_SECONDS            how long the memory soak runs attached, refreshing the list 1,000
#                           times (default 120; 600 is the full ten minutes)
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
soak=${1:-120}

for tool in cmake Xvfb openbox xterm xdotool wmctrl xwininfo hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "run-all: $tool is not installed" >&2; exit 1; }
done

echo "Building in $build ..."
mkdir -p "$build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLEEVO_BENCH=ON >"$build/perf-configure.log" 2>&1 ||
    { cat "$build/perf-configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target kleevo kleevo_x11_bench kleevo-x11-windows \
    kleevo_note_bench kleevo-stall-probe kleevo-perf-probe kleevo-bare-window \
    >"$build/perf-build.log" 2>&1 || { tail -n 30 "$build/perf-build.log" >&2; exit 1; }
find_built() { find "$build" -type f -name "$1" -perm -u+x | head -n 1; }
kleevo=$build/kleevo
snapshot_bench=$(find_built kleevo_x11_bench)
note_bench=$(find_built kleevo_note_bench)
stall_probe=$(find_built kleevo-stall-probe)
probe=$(find_built kleevo-perf-probe)
bare=$(find_built kleevo-bare-window)
windows_tool=$(find_built kleevo-x11-windows)

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start
out=$XSESSION_DIR/results
mkdir -p "$out" "$XSESSION_DIR/runtime"
chmod 700 "$XSESSION_DIR/runtime"
export XDG_RUNTIME_DIR=$XSESSION_DIR/runtime

pids=()
end_pid() {
    [ -n "${1-}" ] || return 0
    kill "$1" 2>/dev/null || return 0
    wait "$1" 2>/dev/null || true
}
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        end_pid "$pid"
    done
    pids=()
}
# Ours first, while the display is still up; then the session.
trap 'cleanup; xsession_stop' EXIT

wait_until() { # seconds command...
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 20; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}
fail() {
    echo "run-all: $*" >&2
    exit 1
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$1"; }
corner_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }
client_count() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l; }

# ---- start to note viewable, beside the bare window, alternating
echo "Start-up, $runs runs each ..."
: >"$out/start.kleevo"
: >"$out/start.bare"
for ((i = 0; i < runs; i++)); do
    "$probe" start "$kleevo" >>"$out/start.kleevo" 2>/dev/null || fail "the note never became viewable"
    "$probe" start "$bare" >>"$out/start.bare" 2>/dev/null || fail "the bare window never became viewable"
done

# The reference for memory: the bare window's resident set 5 s after its start.
"$bare" </dev/null >/dev/null 2>&1 &
bare_pid=$!
pids+=("$bare_pid")
sleep 5
awk '/^VmRSS:/ {print $2}' "/proc/$bare_pid/status" >"$out/rss.bare"
end_pid "$bare_pid"

# ---- one follow tick, on a real window and on the fake desktop
echo "Follow tick ..."
"$note_bench" --benchmark_filter='BM_FollowTick' --benchmark_repetitions="$runs" \
    --benchmark_out="$out/tick.json" --benchmark_out_format=json >"$out/tick.log" 2>&1 ||
    { cat "$out/tick.log" >&2; fail "the follow tick benchmark failed"; }

# ---- the real program attached to an idle xterm
echo "Follow lag and idle cost ..."
xterm -T "Perf Term" -geometry 60x20+100+100 </dev/null >/dev/null 2>&1 &
pids+=($!)
wait_until 10 window_named "Perf Term" || fail "xterm did not appear"
term=$(window_named "Perf Term")
"$kleevo" </dev/null >"$out/kleevo.out" 2>"$out/kleevo.err" &
kleevo_pid=$!
pids+=("$kleevo_pid")
started=$SECONDS
wait_until 10 sh -c "xdotool search --onlyvisible --pid $kleevo_pid | grep -q ." || fail "no note window"
note=$(xdotool search --onlyvisible --pid "$kleevo_pid" | head -n 1)
wait_until 5 viewable "$note" || fail "the note is not shown"
sleep 0.5
read -r nx ny < <(corner_of "$note")
xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
wait_until 5 window_named "Kleevo Note Configuration" || fail "the star opened no dialog"
dialog=$(window_named "Kleevo Note Configuration")
wait_until 5 viewable "$dialog" || fail "the dialog is not shown"
read -r dx dy < <(corner_of "$dialog")
xdotool mousemove $((dx + 150)) $((dy + 12)) click 1 key ctrl+a type "Perf Term "
xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
wait_until 5 hidden "$dialog" || fail "Apply did not attach the note"
sleep $((started + 5 - SECONDS > 0 ? started + 5 - SECONDS : 0))
awk '/^VmRSS:/ {print $2}' "/proc/$kleevo_pid/status" >"$out/rss.start"

"$probe" follow "$term" "$note" 20 >"$out/lag" || fail "the follow lag probe failed"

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
for kind in lines paragraph; do
    for ((i = 0; i < 3; i++)); do
        "$stall_probe" "$kind" "Perf Term " 2>>"$out/stall.err" | sed "s/^/$kind /" >>"$out/stall" ||
            fail "the stall probe failed"
    done
done

# ---- the window-list snapshot on desktops of 50, 500 and 2,000 windows; the dialog and the
# memory soak on the one of 500
for count in 50 500 2000; do
    echo "Desktop of $count windows ..."
    before=$(client_count)
    "$windows_tool" --count "$count" --net-name "bench window {n}" --geometry 200x100+10+10 \
        >"$out/windows.$count" &
    helper=$!
    pids+=("$helper")
    until [ "$(wc -l <"$out/windows.$count")" -ge "$count" ]; do
        kill -0 "$helper" 2>/dev/null || fail "the window helper failed"
        sleep 0.2
    done
    KLEEVO_BENCH_WINDOWS=$count "$snapshot_bench" --benchmark_filter="^BM_Snapshot/$count/" \
        --benchmark_repetitions="$runs" --benchmark_out="$out/snapshot.$count.json" \
        --benchmark_out_format=json >"$out/snapshot.$count.log" 2>&1 ||
        { cat "$out/snapshot.$count.log" >&2; fail "the snapshot benchmark failed"; }
    hyperfine --shell=none --warmup 3 --runs "$runs" --export-json "$out/wmctrl.$count.json" \
        'wmctrl -lG' >/dev/null 2>&1 || fail "hyperfine failed"
    wmctrl -lG | wc -l >"$out/wmctrl-lines.$count"

    if [ "$count" = 500 ]; then
        "$note_bench" --benchmark_filter='BM_DialogOpen|BM_BareShow' --benchmark_repetitions=3 \
            --benchmark_out="$out/dialog.json" --benchmark_out_format=json >"$out/dialog.log" 2>&1 ||
            { cat "$out/dialog.log" >&2; fail "the dialog benchmark failed"; }

        echo "Memory soak, $soak s, 1,000 refreshes of the list ..."
        # Each round opens the dialog with the star, which takes the list anew, and closes it with
        # Apply, as a user who looks through the list and keeps the window would. (Switching the
        # focus back and forth refreshes nothing when quick: the toolkit takes a focus that comes
        # back within a moment for no change at all.)
        read -r nx ny < <(corner_of "$note")
        : >"$out/rss.samples"
        : >"$out/soak.retries"
        soak_start=$SECONDS
        cpu_before=$(cpu_ticks)
        for ((i = 0; i < 1000; i++)); do
            round_start=$(date +%s%N)
            xdotool mousemove $((nx + 217)) $((ny + 5)) click 1
            wait_until 5 viewable "$dialog" || fail "the star did not open the dialog (round $i)"
            xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
            if ! wait_until 5 hidden "$dialog"; then
                # Once seen in a run of thousands, never again by hand: keep the screen, press
                # Apply once more and count it.
                import -window root "$build/perf-soak-round-$i.png" 2>/dev/null || true
                xdotool mousemove $((dx + 247)) $((dy + 125)) click 1
                wait_until 5 hidden "$dialog" || fail "Apply did not close the dialog (round $i; screen in $build/perf-soak-round-$i.png)"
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

    end_pid "$helper"
    for ((i = 0; i < 1200; i++)); do
        [ "$(client_count)" -le "$before" ] && break
        sleep 0.1
    done
done
[ -s "$out/kleevo.err" ] && { echo "run-all: the program printed on stderr:" >&2; cat "$out/kleevo.err" >&2; }

python3 "$here/table.py" "$out" "$soak"
