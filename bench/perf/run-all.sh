#!/usr/bin/env bash
# Measures the note beside plain reference programs, each pair in the same run and alternating,
# on a private Xvfb 1280x800 desktop with openbox at 96 dpi, and writes the table in
# docs/performance.md: start to last paint beside a bare Qt window; the follow lag beside a
# plain xcb mirror, on a quiet desktop, under full CPU load and with a crowd of windows kept off
# the followers' path; wake-ups and idle CPU beside a 100 ms Qt timer and a plain one-round-trip
# xcb tick; memory across dialog opens and on a crowded desktop; the dialog beside the snapshot
# it takes, an empty window of its kind and the minimal list of the same windows; for
# information, the follow lag with the crowd on the followers' path beside a mirror declared
# always-on-top like the note. Then, on a second private Xvfb without a window manager
# (bench/perf/no-wm.sh), the dialog beside its snapshot on desktops of 50, 500, 2,000 and
# KLEEVO_PERF_BIG windows, and the memory on the biggest. Builds what it needs first. Times are
# medians of the runs with their range (min-max) over the runs; the time each phase took is in
# the results' phases file and at the end of the output, the machine's load every 15 s in load.
#
#   bench/perf/run-all.sh [CROWD]
#   bench/perf/run-all.sh --snapshot [WINDOW_COUNT...]
#
#   CROWD                   windows on the crowded desktop (default 2000)
#   --snapshot              only the window-list snapshot beside wmctrl -lG, on desktops of the
#                           given sizes (default 50 500 2000); prints its table and leaves
#                           docs/performance.md alone
#   KLEEVO_PERF_BUILD_DIR   build dir (default: build/perf at the top of the tree)
#   KLEEVO_PERF_RUNS        runs of each measurement (default: 10)
#   KLEEVO_PERF_MOVES       target moves per follower and run (default: 10)
#   KLEEVO_PERF_OPENS       dialog opens with Apply in the memory soak, on 500 windows (default
#                           1000)
#   KLEEVO_PERF_BIG         windows on the biggest desktop without a window manager, for the
#                           dialog and the memory (default 5000; 0 leaves it out)
#   KLEEVO_PERF_DIALOG_RUNS repetitions of the dialog benchmark, 5 opens each (default: the runs)
#   KLEEVO_PERF_CPUS        the CPUs that the load row pins the session and its load to
#                           (default 0,1), so that a shared machine is loaded no further
#
# Needs cmake, Qt 6, Google Benchmark, Xvfb, openbox, xterm, xdotool, wmctrl, x11-utils,
# hyperfine, taskset and python3. Everything it starts it ends again by PID.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KLEEVO_PERF_BUILD_DIR:-$repo/build/perf}
runs=${KLEEVO_PERF_RUNS:-10}
moves=${KLEEVO_PERF_MOVES:-10}
opens=${KLEEVO_PERF_OPENS:-1000}
big=${KLEEVO_PERF_BIG:-5000}
dialog_runs=${KLEEVO_PERF_DIALOG_RUNS:-$runs}
cpus=${KLEEVO_PERF_CPUS:-0,1}
if [ "${1-}" = --snapshot ]; then
    shift
    snapshot_only=1
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(50 500 2000)
    targets=(kleevo_x11_bench kleevo-x11-windows)
    tools=(cmake Xvfb openbox wmctrl xprop hyperfine python3)
else
    snapshot_only=0
    crowd=${1:-2000}
    targets=(kleevo kleevo_x11_bench kleevo-x11-windows kleevo_note_bench kleevo-perf-probe
             kleevo-bare-window kleevo-mirror kleevo-plain-tick)
    tools=(cmake Xvfb openbox xterm xdotool wmctrl xwininfo xprop hyperfine taskset python3)
fi

for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "run-all: $tool is not installed" >&2; exit 1; }
done

echo "Building in $build ..."
# shellcheck source=bench/perf/perf.sh
source "$here/perf.sh"
perf_build "${targets[@]}"
export KLEEVO=$build/kleevo
snapshot_bench=$(find_built kleevo_x11_bench)
windows_tool=$(find_built kleevo-x11-windows)
if [ "$snapshot_only" = 0 ]; then
    note_bench=$(find_built kleevo_note_bench)
    probe=$(find_built kleevo-perf-probe)
    bare=$(find_built kleevo-bare-window)
    mirror=$(find_built kleevo-mirror)
    plain_tick=$(find_built kleevo-plain-tick)
fi

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start
# shellcheck source=tests/support/kleevo.sh
source "$repo/tests/support/kleevo.sh"
# Beside the build, so that what a failed run measured is still there to look at.
out=$build/perf-results
rm -rf "$out"
mkdir -p "$out"
# The machine's load during the run, for the table's footer: the 1-minute load average every 15 s.
while :; do
    cut -d' ' -f1 /proc/loadavg >>"$out/load"
    sleep 15
done &
load_sampler=$!
# Ours first, while the display is still up; then the session.
trap '{ kill "$load_sampler" || true; } 2>/dev/null; e2e_cleanup; xsession_stop' EXIT

# How long each phase took: "SECONDS NAME" per line in $out/phases, printed at the end.
phase_name=
phase_start=$SECONDS
phase() {
    [ -z "$phase_name" ] || echo "$((SECONDS - phase_start)) $phase_name" >>"$out/phases"
    phase_name=$1
    phase_start=$SECONDS
    [ -z "$1" ] || echo "$1 ..."
}

# None at all is no list: grep finds nothing and says so, which is no failure here.
client_count() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l || true; }

# Adds $1 titled windows at $2 (a geometry) and waits until they are all there and the window
# manager has taken them all; sets HELPER, and FILL_SECONDS to how long that took.
fill_desktop() {
    local before started=$SECONDS
    before=$(client_count)
    # There before the helper's redirect makes it: the loop below may read it first.
    : >"$out/windows.$1"
    # openbox takes a crowd slower the larger it grows (tens of seconds for 2,000 on a busy
    # machine): the helper's own wait, a minute by default, is made long enough for that.
    KLEEVO_WAIT_SECONDS=${KLEEVO_PERF_FILL_SECONDS:-900} \
        "$windows_tool" --count "$1" --net-name "bench window {n}" --geometry "${2:-200x100+10+10}" \
        >"$out/windows.$1" &
    HELPER=$!
    E2E_PIDS+=("$HELPER")
    until [ "$(wc -l <"$out/windows.$1")" -ge "$1" ] && [ "$(client_count)" -ge $((before + $1)) ]; do
        kill -0 "$HELPER" 2>/dev/null || fail "the window helper failed"
        sleep 0.5
    done
    FILL_SECONDS=$((SECONDS - started))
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

# Whether window $1's corner is within 2 pixels of ($2, $3).
near() { read -r x y < <(corner_of "$1"); ((x - $2 <= 2 && $2 - x <= 2 && y - $3 <= 2 && $3 - y <= 2)); }
# Moves target $1 so that its follower $2 lands at ($3, $4), and waits for the follower.
put_follower_at() {
    local tx ty fx fy
    read -r tx ty < <(corner_of "$1")
    read -r fx fy < <(corner_of "$2")
    move_client_to "$1" $((tx + $3 - fx)) $((ty + $4 - fy)) || true
    wait_until 3 near "$2" "$3" "$4" || true
    sleep 0.2
}

# Wake-ups: every switch of any of the process's threads off the CPU, voluntary or not.
switches_of() { cat "/proc/$1"/task/*/status | awk '/ctxt_switches:/ {n += $2} END {print n}'; }
# Run time of all its threads, in nanoseconds (/proc/PID/stat counts whole 10 ms ticks).
cpu_ns_of() { cat "/proc/$1"/task/*/schedstat | awk '{ns += $1} END {printf "%d\n", ns}'; }

# ---- start to the last paint, beside the bare window, alternating
phase "Start-up, $runs runs each"
: >"$out/paint.kleevo"
: >"$out/paint.bare"
: >"$out/paint.label"
for ((i = 0; i < runs; i++)); do
    "$probe" paint "$KLEEVO" >>"$out/paint.kleevo" 2>/dev/null || fail "the note never became viewable"
    "$probe" paint "$bare" >>"$out/paint.bare" 2>/dev/null || fail "the bare window never became viewable"
    "$probe" paint "$bare" --label >>"$out/paint.label" 2>/dev/null ||
        fail "the bare window with a label never became viewable"
done

# The reference for memory: the bare window's resident set 5 s after its start.
phase "Memory of a bare window, and the two targets and their followers"
"$bare" </dev/null >/dev/null 2>&1 &
bare_pid=$!
E2E_PIDS+=("$bare_pid")
sleep 5
rss_of "$bare_pid" >"$out/rss.bare"
{ kill "$bare_pid" && wait "$bare_pid"; } 2>/dev/null || true

# ---- two targets: the note follows one, the mirror the other, each moved in turn
start_term "Perf Note Target" 60 60
note_target=$TERM_WINDOW
start_term "Perf Mirror Target" 60 450
mirror_target=$TERM_WINDOW
started=$SECONDS
start_note
kleevo_pid=$KLEEVO_PID
sleep 0.5
attach_to "Perf Note Target"
# Beside its target, as the note is beside its own.
"$mirror" "$mirror_target" 450 0 >"$out/mirror.id" &
mirror_pid=$!
E2E_PIDS+=("$mirror_pid")
wait_until 5 test -s "$out/mirror.id" || fail "the mirror did not come up"
mirror_window=$(cat "$out/mirror.id")
sleep $((started + 5 - SECONDS > 0 ? started + 5 - SECONDS : 0))
rss_of "$kleevo_pid" >"$out/rss.start"

pin=()
# The probe runs at a real-time priority where it may: woken at once by each frame's event, it
# then times both followers from the moment the server reported the move, also on a busy
# machine where an ordinary process may wait for a CPU longer than a follower takes to answer.
priority=()
! chrt -f 50 true 2>/dev/null || priority=(chrt -f 50)
echo "${priority[*]:-none}" >"$out/probe-priority"
# $1: the name of the figures. One file a run, a line a round: the note's lag, the mirror's.
follow_lag() {
    local r
    for ((r = 0; r < runs; r++)); do
        "${pin[@]}" "${priority[@]}" "$probe" lag "$moves" "$note_target" "$NOTE" "$mirror_target" "$mirror_window" \
            >"$out/lag.$1.$r" || fail "the follow lag probe failed ($1)"
    done
}
phase "Follow lag, quiet desktop"
follow_lag quiet

# ---- at rest: the note beside a 100 ms Qt timer and a plain xcb tick, all three at once
phase "Idle wake-ups and CPU, $runs windows of 5 s"
"$bare" --timer </dev/null >/dev/null 2>&1 &
timer_pid=$!
E2E_PIDS+=("$timer_pid")
"$plain_tick" "$note_target" </dev/null >/dev/null 2>&1 &
tick_pid=$!
E2E_PIDS+=("$tick_pid")
sleep 2
: >"$out/idle"
for ((r = 0; r < runs; r++)); do
    before=()
    for pid in "$kleevo_pid" "$timer_pid" "$tick_pid"; do
        before+=("$(switches_of "$pid") $(cpu_ns_of "$pid")")
    done
    sleep 5
    line=
    k=0
    for pid in "$kleevo_pid" "$timer_pid" "$tick_pid"; do
        read -r s0 c0 <<<"${before[$k]}"
        line+="$(($(switches_of "$pid") - s0)) $(($(cpu_ns_of "$pid") - c0)) "
        k=$((k + 1))
    done
    echo "$line" >>"$out/idle"
done
for pid in "$timer_pid" "$tick_pid"; do { kill "$pid" && wait "$pid"; } 2>/dev/null || true; done

# ---- under full load of the CPUs the session is pinned to
phase "Follow lag under full load of CPUs $cpus"
pinned=("$XSESSION_XVFB_PID" "$XSESSION_WM_PID" "$kleevo_pid" "$mirror_pid")
for pid in "${pinned[@]}"; do taskset -a -cp "$cpus" "$pid" >/dev/null; done
load_pids=()
for ((i = 0; i < 2 * $(echo "$cpus" | tr ',' '\n' | wc -l); i++)); do
    taskset -c "$cpus" sh -c 'while :; do :; done' &
    load_pids+=($!)
    E2E_PIDS+=($!)
done
pin=(taskset -c "$cpus")
follow_lag load
pin=()
for pid in "${load_pids[@]}"; do { kill "$pid" && wait "$pid"; } 2>/dev/null || true; done
all_cpus="0-$(($(nproc --all) - 1))"
for pid in "${pinned[@]}"; do taskset -a -cp "$all_cpus" "$pid" >/dev/null; done

# ---- 500 windows: the dialog beside its snapshot, and memory across the opens
phase "Desktop of 500 windows (openbox)"
fill_desktop 500 200x100+1050+650
echo "500 $FILL_SECONDS" >"$out/fill.openbox"
phase "Dialog on 500 windows (openbox), $dialog_runs runs"
# The dialog on the desktop of $2 windows (named $1 in the results), an empty window of its kind
# going up, and the minimal list of the same windows.
dialog_bench() {
    "$note_bench" --benchmark_filter='BM_DialogOpen|BM_BareShow' \
        --benchmark_repetitions="$dialog_runs" --benchmark_out="$out/dialog.$1.json" \
        --benchmark_out_format=json >"$out/dialog.log" 2>&1 ||
        { cat "$out/dialog.log" >&2; fail "the dialog benchmark failed"; }
    KLEEVO_BENCH_WINDOWS=$2 "$snapshot_bench" --benchmark_filter="^BM_MinimalList/$2/" \
        --benchmark_repetitions="$dialog_runs" --benchmark_out="$out/minimal.$1.json" \
        --benchmark_out_format=json >"$out/minimal.log" 2>&1 ||
        { cat "$out/minimal.log" >&2; fail "the minimal list failed"; }
}
dialog_bench 500 500
phase "Memory, $opens dialog opens with Apply"
# The note and the dialog stay where they are during the soak: the star and Apply are found once.
# Each step waits for what the user would see, polled every millisecond.
open_dialog
dialog_width=$(xwininfo -id "$DIALOG" | awk '/Width:/ {print $2}')
press_apply
wait_until 5 hidden "$DIALOG" || fail "Apply did not close the dialog"
read -r ax ay < <(apply_position)
# The dialog is above the note while it is shown, but the note's star must not lie under the
# dialog or its frame, which openbox takes off the screen a few ms after the hide on a crowded
# desktop (the lag rows leave the note up to 60 pixels from where it was). So the note goes to
# the right of the dialog first, at the height it has.
read -r nx ny < <(corner_of "$NOTE")
put_follower_at "$note_target" "$NOTE" $((DX + dialog_width + 40)) "$ny"
near "$NOTE" $((DX + dialog_width + 40)) "$ny" || fail "the note did not go beside the dialog"
read -r nx ny < <(corner_of "$NOTE")
: >"$out/rss.samples"
for ((i = 0; i < opens; i++)); do
    xdotool mousemove $((nx + 217)) $((ny + 5)) click --delay 1 1
    "$probe" wait viewable "$DIALOG" 5 || fail "the star did not open the dialog (round $i)"
    xdotool mousemove "$ax" "$ay" click --delay 1 1
    if ! "$probe" wait hidden "$DIALOG" 5; then
        # The dialog went up elsewhere: Apply is where it is now.
        read -r DX DY < <(corner_of "$DIALOG")
        read -r ax ay < <(apply_position)
        xdotool mousemove "$ax" "$ay" click --delay 1 1
        "$probe" wait hidden "$DIALOG" 5 || fail "Apply did not close the dialog (round $i)"
    fi
    if ((i % 100 == 99 || i == opens - 1)); then
        echo "$((i + 1)) $(rss_of "$kleevo_pid")" >>"$out/rss.samples"
    fi
done
rss_of "$kleevo_pid" >"$out/rss.500"
kill -0 "$kleevo_pid" || fail "the program ended during the soak"

# ---- the crowd, off the followers' path (the bottom right corner)
phase "Desktop of $crowd windows (openbox)"
fill_desktop $((crowd - 500)) 200x100+1050+650
echo "$((crowd - 500)) $FILL_SECONDS" >>"$out/fill.openbox"
phase "Follow lag among $crowd windows"
follow_lag crowd
phase "Memory and the dialog on $crowd windows (openbox), $dialog_runs runs"
press_star
wait_until 10 viewable "$DIALOG" || fail "the star did not open the dialog"
press_apply
wait_until 10 hidden "$DIALOG" || fail "Apply did not close the dialog"
sleep 1
rss_of "$kleevo_pid" >"$out/rss.crowd"
echo "$crowd" >"$out/crowd"
dialog_bench crowd "$crowd"

# ---- for information: the crowd on the followers' path, the note beside a mirror declared
# always-on-top as the note is. Each follower in turn is put over the crowd (its target moved so
# that it lands there) while the other stays away, one run each, alternating.
phase "Follow lag, $crowd windows on the followers' path, beside an always-on-top mirror"
{ kill "$mirror_pid" && wait "$mirror_pid"; } 2>/dev/null || true
"$mirror" "$mirror_target" 450 0 --above >"$out/mirror-above.id" &
mirror_pid=$!
E2E_PIDS+=("$mirror_pid")
wait_until 5 test -s "$out/mirror-above.id" || fail "the always-on-top mirror did not come up"
above_window=$(cat "$out/mirror-above.id")
wait_until 5 viewable "$above_window" || fail "the always-on-top mirror is not shown"
sleep 0.5
# The followers' corner over the crowd: across its top left, so that a move uncovers some of it.
path_x=1020
path_y=620
read -r note_home_x note_home_y < <(corner_of "$NOTE")
read -r above_home_x above_home_y < <(corner_of "$above_window")
for ((r = 0; r < runs; r++)); do
    put_follower_at "$note_target" "$NOTE" "$path_x" "$path_y"
    echo "note $(corner_of "$NOTE")" >>"$out/path.where"
    "${priority[@]}" "$probe" lag "$moves" "$note_target" "$NOTE" >"$out/path.note.$r" ||
        fail "the follow lag probe failed (path)"
    put_follower_at "$note_target" "$NOTE" "$note_home_x" "$note_home_y"
    put_follower_at "$mirror_target" "$above_window" "$path_x" "$path_y"
    echo "mirror $(corner_of "$above_window")" >>"$out/path.where"
    "${priority[@]}" "$probe" lag "$moves" "$mirror_target" "$above_window" >"$out/path.mirror.$r" ||
        fail "the follow lag probe failed (path)"
    put_follower_at "$mirror_target" "$above_window" "$above_home_x" "$above_home_y"
    paste -d' ' "$out/path.note.$r" "$out/path.mirror.$r" >"$out/lag.path.$r"
done
kill -0 "$kleevo_pid" || fail "the program ended on the crowded desktop"
if [ -s "$E2E_DIR/kleevo.err" ]; then
    echo "run-all: the program printed on stderr:" >&2
    cat "$E2E_DIR/kleevo.err" >&2
fi

# ---- no window manager: a second private Xvfb, once this one is gone
phase "Ending the session with openbox"
e2e_cleanup
E2E_PIDS=()
xsession_stop
nowm_sizes=(50 500 2000)
((big <= 2000)) || nowm_sizes+=("$big")
phase "No window manager: the dialog at ${nowm_sizes[*]} windows, memory, $dialog_runs runs"
KLEEVO=$KLEEVO PERF_WINDOWS_TOOL=$windows_tool PERF_NOTE_BENCH=$note_bench \
    PERF_SNAPSHOT_BENCH=$snapshot_bench PERF_PROBE=$probe PERF_RUNS=$dialog_runs \
    PERF_MIRROR=$mirror PERF_MOVES=$moves PERF_PROBE_PRIORITY="${priority[*]}" \
    "$here/no-wm.sh" "$out" "${nowm_sizes[@]}" &
nowm_pid=$!
E2E_PIDS+=("$nowm_pid")
wait "$nowm_pid" || fail "the desktop without a window manager failed"
E2E_PIDS=()
phase ""
{ kill "$load_sampler" && wait "$load_sampler"; } 2>/dev/null || true
uptime >"$out/uptime"

echo "Phases (seconds):"
sed 's/^/    /' "$out/phases"
python3 "$here/table.py" "$out" "$repo/docs/performance.md"
