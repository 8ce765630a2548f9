#!/usr/bin/env bash
# Times the window-list snapshot of the X11 window services (EnumWindows, then the title and
# placement of every window: what the window chooser does) on private Xvfb + openbox desktops
# of 50, 500 and 2,000 titled windows, and `wmctrl -lG` on the same desktops; then the cost of
# one placement read, the follow tick's. Builds its own tree with the benchmarks on.
#
#   bench/x11/run-snapshot-bench.sh [window counts...]      default: 50 500 2000
#
#   KLEEVO_BENCH_BUILD_DIR    build dir (default: $TMPDIR/kleevo-x11-bench)
#   KLEEVO_BENCH_REPETITIONS  repetitions of every measurement (default: 10)
#   KLEEVO_SOURCE_DIR         source tree to build (default: this repository)
#
# Needs cmake, Google Benchmark, Xvfb, openbox, wmctrl, x11-utils and python3; hyperfine if
# installed, else a shell loop times wmctrl. openbox takes about a minute to manage 2,000
# windows.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
source_dir=${KLEEVO_SOURCE_DIR:-$repo}
build=${KLEEVO_BENCH_BUILD_DIR:-${TMPDIR:-/tmp}/kleevo-x11-bench}
repetitions=${KLEEVO_BENCH_REPETITIONS:-10}
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(50 500 2000)

for tool in cmake wmctrl xprop python3; do
    command -v "$tool" >/dev/null || { echo "run-snapshot-bench: $tool is not installed" >&2; exit 1; }
done

echo "Building in $build ..."
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLEEVO_BENCH=ON \
    -DKLEEVO_TESTS=OFF -DKLEEVO_WITH_QT=OFF >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target kleevo_x11_bench kleevo-x11-windows \
    >"$build.build.log" 2>&1 || { tail -n 30 "$build.build.log" >&2; exit 1; }
bench=$(find "$build" -type f -name kleevo_x11_bench -perm -u+x | head -n 1)
windows_tool=$(find "$build" -type f -name kleevo-x11-windows -perm -u+x | head -n 1)

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
xsession_start
results="$XSESSION_DIR/results"
mkdir -p "$results"

client_count() {
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l
}

time_wmctrl() { # $1: output json
    if command -v hyperfine >/dev/null; then
        hyperfine --shell=none --warmup 3 --runs "$repetitions" --export-json "$1" \
            'wmctrl -lG' >/dev/null 2>&1
    else
        local i start end times=()
        for ((i = 0; i < repetitions; i++)); do
            start=$(date +%s%N)
            wmctrl -lG >/dev/null
            end=$(date +%s%N)
            times+=("$(((end - start) / 1000))e-6")
        done
        local IFS=,
        echo "{\"results\": [{\"times\": [${times[*]}]}]}" >"$1"
    fi
}

for count in "${counts[@]}"; do
    echo "Desktop of $count windows ..."
    "$windows_tool" --count "$count" --net-name "bench window {n}" --geometry 200x100+10+10 \
        >"$results/windows.$count" &
    helper=$!
    until [ "$(wc -l <"$results/windows.$count")" -ge "$count" ]; do
        kill -0 "$helper" 2>/dev/null || { echo "run-snapshot-bench: window helper failed" >&2; exit 1; }
        sleep 0.2
    done

    filter="^BM_Snapshot/$count/"
    [ "$count" != "${counts[0]}" ] || filter="$filter|^BM_PlacementRead/|^BM_TitleRead/"
    KLEEVO_BENCH_WINDOWS=$count "$bench" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
        --benchmark_out="$results/bench.$count.json" --benchmark_out_format=json \
        >"$results/bench.$count.log" 2>&1 || { cat "$results/bench.$count.log" >&2; exit 1; }
    time_wmctrl "$results/wmctrl.$count.json"
    wmctrl -lG | wc -l >"$results/wmctrl-lines.$count"

    kill "$helper"
    wait "$helper" || true
    # The next desktop starts empty: wait for openbox to let go of these windows.
    for ((i = 0; i < 600; i++)); do
        [ "$(client_count)" = 0 ] && break
        sleep 0.1
    done
done

python3 - "$results" "${counts[@]}" <<'PYTHON'
import json, statistics, sys, os, platform
results, counts = sys.argv[1], sys.argv[2:]

def spread(values):
    return statistics.median(values), min(values), max(values)

def runs(path, name):
    data = json.load(open(path))
    return [b for b in data["benchmarks"] if b.get("run_type") == "iteration" and b["run_name"].startswith(name + "/")], data["context"]

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), platform.processor())
context = None
print()
print(f"{'windows':>8} {'snapshot ms (median, min-max)':>32} {'round trips':>12} {'wmctrl -lG ms (median, min-max)':>34} {'listed':>7} {'ratio':>7}")
for count in counts:
    snap, context = runs(f"{results}/bench.{count}.json", f"BM_Snapshot/{count}")
    s_med, s_min, s_max = spread([b["real_time"] for b in snap])
    trips = statistics.median(b["round_trips"] for b in snap)
    listed = int(snap[0]["windows"])
    w = json.load(open(f"{results}/wmctrl.{count}.json"))["results"][0]["times"]
    w_med, w_min, w_max = spread([t * 1000 for t in w])
    w_lines = int(open(f"{results}/wmctrl-lines.{count}").read())
    print(f"{listed:>8} {s_med:>14.2f} ({s_min:.2f}-{s_max:.2f}) {trips:>12.0f} {w_med:>16.2f} ({w_min:.2f}-{w_max:.2f}) {w_lines:>7} {w_med / s_med:>6.1f}x")
first = counts[0]
for name in ("BM_PlacementRead", "BM_TitleRead"):
    r, _ = runs(f"{results}/bench.{first}.json", name)
    if r:
        med, lo, hi = spread([b["real_time"] for b in r])
        print(f"{name[3:]}: {med:.1f} us median ({lo:.1f}-{hi:.1f}), {statistics.median(b['round_trips'] for b in r):.0f} round trip(s), on a desktop of {first} windows")
print()
print(f"Machine: {cpu}, {context['num_cpus']} CPUs; {len(snap)} repetitions each.")
print("wmctrl -lG is timed as a command (process start and connection included) and lists at most 1024")
print("windows; the snapshot is timed in process on an open connection.")
PYTHON
