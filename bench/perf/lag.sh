#!/usr/bin/env bash
# The follow lag of one or more builds of the program beside kleevo-mirror, side by side in one
# X session: each note follows a window of its own, the mirror another, and every run of the
# probe moves each target in turn, so that a busy machine weighs on every follower alike.
#
#   bench/perf/lag.sh [--openbox] RUNS KLEEVO...
#
# Without --openbox there is no window manager (as in no-wm.sh): the probe moves the targets by
# configure requests of its own. The mirror, the probe and the targets' tool come from
# build/perf (built if missing). Prints one line a build: the note's median, p95 and median
# ratio to the mirror over all moves, and the median of the runs' ratios, after each note's
# resident set and threads at the end; keeps the probe's
# lines in $KLEEVO_PERF_OUT (a fresh temporary folder by default). KLEEVO_PERF_MOVES: moves a
# run (10); KLEEVO_PERF_MIRROR_ABOVE=1: the mirror declared always-on-top, as the note is.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KLEEVO_PERF_BUILD_DIR:-$repo/build/perf}
wm=--no-wm
if [ "${1-}" = --openbox ]; then
    wm=
    shift
fi
runs=$1
shift
notes=("$@")
[ "${#notes[@]}" -gt 0 ] || { echo "usage: $0 [--openbox] RUNS KLEEVO..." >&2; exit 2; }
moves=${KLEEVO_PERF_MOVES:-10}
out=${KLEEVO_PERF_OUT:-$(mktemp -d)}
mkdir -p "$out"

# shellcheck source=bench/perf/perf.sh
source "$here/perf.sh"
probe=$(find_built kleevo-perf-probe)
mirror=$(find_built kleevo-mirror)
tool=$(find_built kleevo-x11-windows)
if [ -z "$probe" ] || [ -z "$mirror" ] || [ -z "$tool" ]; then
    perf_build kleevo-perf-probe kleevo-mirror kleevo-x11-windows
    probe=$(find_built kleevo-perf-probe)
    mirror=$(find_built kleevo-mirror)
    tool=$(find_built kleevo-x11-windows)
fi

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
# shellcheck disable=SC2086 # no argument at all for a session with openbox
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start $wm
# shellcheck source=tests/support/kleevo.sh
source "$repo/tests/support/kleevo.sh"
trap 'e2e_cleanup; xsession_stop' EXIT

wm_state=()
[ -z "$wm" ] || wm_state=(--wm-state)
has_lines() { [ "$(wc -l <"$1")" -ge "$2" ]; }
# A target window titled $1 at geometry $2; its id in $out/$1.id.
target() {
    "$tool" --count 1 --net-name "$1" --geometry "$2" "${wm_state[@]}" >"$out/$1.id" &
    E2E_PIDS+=($!)
    wait_until 30 has_lines "$out/$1.id" 1 || fail "no window $1"
}

# The targets in a column on the left, the notes side by side below the first, so that no
# follower's move (60 pixels at most each way) uncovers another follower's window, which would
# count the server's work for the exposure in its lag, and no note ever has to be kept on the
# screen away from its offset. Room for two notes beside the mirror.
pairs=()
pids=()
for ((n = 0; n < ${#notes[@]}; n++)); do
    target "lag target $n" 300x120+40+$((60 + 180 * n))
    KLEEVO=${notes[n]} start_note
    xdotool windowmove "$NOTE" $((400 + 320 * n)) 300
    wait_for "note $n in its place" -- at "$NOTE" $((400 + 320 * n)) 300
    attach_to "lag target $n"
    pairs+=("$(cat "$out/lag target $n.id")" "$NOTE")
    pids+=("$KLEEVO_PID")
done
target "lag target mirror" 300x120+40+640
# shellcheck disable=SC2086 # --above or nothing
"$mirror" "$(cat "$out/lag target mirror.id")" 450 0 ${KLEEVO_PERF_MIRROR_ABOVE:+--above} \
    >"$out/mirror.id" &
E2E_PIDS+=($!)
wait_until 5 test -s "$out/mirror.id" || fail "the mirror did not come up"
pairs+=("$(cat "$out/lag target mirror.id")" "$(cat "$out/mirror.id")")
sleep 1

priority=()
! chrt -f 50 true 2>/dev/null || priority=(chrt -f 50)
: >"$out/lag.all"
for ((r = 0; r < runs; r++)); do
    "${priority[@]}" "$probe" lag "$moves" "${pairs[@]}" >"$out/lag.$r" || fail "the probe failed"
    cat "$out/lag.$r" >>"$out/lag.all"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); probe priority: ${priority[*]:-none}; $out"
for ((n = 0; n < ${#notes[@]}; n++)); do
    echo "${notes[n]}: resident set $(rss_of "${pids[n]}") KiB, $(ls "/proc/${pids[n]}/task" | wc -l) threads"
done
python3 - "$out" "$runs" "${notes[@]}" <<'EOF'
import statistics, sys
out, runs, notes = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def p95(v):
    v = sorted(v)
    return v[min(len(v) - 1, int(round(0.95 * (len(v) - 1))))]
rows = [[float(x) for x in l.split()] for l in open(f"{out}/lag.all") if l.strip()]
rows = [r for r in rows if len(r) == len(notes) + 1]
mirror = [r[-1] for r in rows]
per_run = [[[float(x) for x in l.split()] for l in open(f"{out}/lag.{i}") if l.strip()]
           for i in range(runs)]
mm, mp = statistics.median(mirror), p95(mirror)
print(f"mirror: median {mm:.3f} ms, p95 {mp:.3f}; {len(rows)} moves")
for n, note in enumerate(notes):
    v = [r[n] for r in rows]
    ratios = [statistics.median(r[n] for r in run) / statistics.median(r[-1] for r in run)
              for run in per_run if run]
    print(f"{note}: median {statistics.median(v):.3f} ms, p95 {p95(v):.3f}; "
          f"{statistics.median(v) / mm:.2f}x, p95 {p95(v) / mp:.2f}x the mirror; "
          f"runs {min(ratios):.2f}-{max(ratios):.2f}x, median {statistics.median(ratios):.2f}x")
EOF
