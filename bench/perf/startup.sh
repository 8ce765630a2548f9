#!/usr/bin/env bash
# Only the start-up row of run-all.sh: start to the last paint of the note beside the bare
# frameless Qt window, taking turns, on a private Xvfb 1280x800 with openbox at 96 dpi. Prints
# the medians (with min-max), the ratios to the bare window and how many pictures each showed.
#
#   bench/perf/startup.sh [NAME=PROGRAM...]
#
#   NAME=PROGRAM            more programs to take turns with, each a command line split at its
#                           spaces: an older build of the note copied aside, say, or
#                           label="build/perf/bench/perf/kleevo-bare-window --label", the bare
#                           window with one line of text in the note's face
#   KLEEVO_PERF_BUILD_DIR   build dir (default: build/perf at the top of the tree; built if
#                           missing, Release with -DKLEEVO_BENCH=ON)
#   KLEEVO_PERF_RUNS        runs of each program (default: 15)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KLEEVO_PERF_BUILD_DIR:-$repo/build/perf}
runs=${KLEEVO_PERF_RUNS:-15}

# shellcheck source=bench/perf/perf.sh
source "$here/perf.sh"
perf_build kleevo kleevo-perf-probe kleevo-bare-window
probe=$build/bench/perf/kleevo-perf-probe

names=(note bare)
programs=("$build/kleevo" "$build/bench/perf/kleevo-bare-window")
for arg in "$@"; do
    [[ $arg == *=* ]] || { echo "startup: give NAME=PROGRAM, not $arg" >&2; exit 2; }
    names+=("${arg%%=*}")
    programs+=("${arg#*=}")
done

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start
out=$(mktemp -d)
trap 'xsession_stop; rm -rf "$out"' EXIT

for ((i = 0; i < runs; i++)); do
    for k in "${!names[@]}"; do
        # shellcheck disable=SC2086 # a command line, split at its spaces
        "$probe" paint ${programs[$k]} >>"$out/${names[$k]}" 2>/dev/null ||
            { echo "startup: ${names[$k]} never became viewable" >&2; exit 1; }
    done
done

python3 - "$out" "${names[@]}" <<'EOF'
import statistics, sys
out, names = sys.argv[1], sys.argv[2:]
runs = {n: [tuple(map(float, l.split())) for l in open(f"{out}/{n}")] for n in names}
def med(n, i): return statistics.median(r[i] for r in runs[n])
bare_view, bare_last = med("bare", 0), med("bare", 1)
print(f"{'':8} {'viewable ms':>22} {'last paint ms':>22} {'last/bare':>9} {'view/bare':>9}  pictures")
for n in names:
    v, l = [r[0] for r in runs[n]], [r[1] for r in runs[n]]
    pics = sorted({int(r[2]) for r in runs[n]})
    print(f"{n:8} {med(n,0):7.1f} ({min(v):5.1f}-{max(v):5.1f}) {med(n,1):7.1f} ({min(l):5.1f}-{max(l):5.1f})"
          f" {med(n,1)/bare_last:8.2f}x {med(n,0)/bare_view:8.2f}x  {','.join(map(str, pics))}")
print(f"{len(runs['bare'])} runs each, taking turns")
EOF
