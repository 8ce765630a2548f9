#!/usr/bin/env bash
# The idle row of run-all.sh alone: wake-ups and CPU of notes attached to one idle xterm, beside
# a Qt window with a 100 ms timer that does nothing (alone, and with a second X connection in its
# loop that stays quiet, as the note's window services' does while its target rests) and a plain
# xcb tick of one round trip, all at once on a private Xvfb 1280x800 with openbox, read over
# windows of 5 s (every context switch of every thread, and the threads' run time from
# schedstat). Prints each program's medians with their range and each note's ratio to each
# reference, of the medians and window by window.
#
#   bench/perf/idle.sh [[LABEL=]NOTE...]
#
#   NOTE                 a note program to measure, with an optional label for the table; more
#                        than one run side by side, each attached to the same xterm (default:
#                        the build's kleevo). NAME=VALUE words after a NOTE's path, separated
#                        by commas, go into its environment: "noglib=build/dev/kleevo,QT_NO_GLIB=1"
#   KLEEVO_PERF_BUILD_DIR  build dir holding the references (default: build/perf at the top)
#   KLEEVO_PERF_RUNS     windows of 5 s (default: 10)
#   KLEEVO_IDLE_SECONDS  the length of a window (default: 5)
#   KLEEVO_IDLE_CPUS     CPUs to pin every measured program to (taskset's list), so that they
#                        all run under the same conditions on a busy machine (default: none)
#
# Needs Xvfb, openbox, xterm, xdotool, xwininfo, xprop and python3; builds nothing: build
# kleevo, kleevo-bare-window and kleevo-plain-tick first (-DKLEEVO_BENCH=ON).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KLEEVO_PERF_BUILD_DIR:-$repo/build/perf}
runs=${KLEEVO_PERF_RUNS:-10}
seconds=${KLEEVO_IDLE_SECONDS:-5}
# shellcheck source=bench/perf/perf.sh
source "$here/perf.sh"
bare=$(find_built kleevo-bare-window)
plain_tick=$(find_built kleevo-plain-tick)
if [ -z "$bare" ] || [ -z "$plain_tick" ]; then
    echo "idle: build kleevo-bare-window and kleevo-plain-tick in $build first" >&2
    exit 1
fi
notes=("$@")
[ ${#notes[@]} -gt 0 ] || notes=("note=$build/kleevo")

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start
# shellcheck source=tests/support/kleevo.sh
source "$repo/tests/support/kleevo.sh"
trap 'e2e_cleanup; xsession_stop' EXIT

switches_of() { cat "/proc/$1"/task/*/status | awk '/ctxt_switches:/ {n += $2} END {print n}'; }
cpu_ns_of() { cat "/proc/$1"/task/*/schedstat | awk '{ns += $1} END {printf "%d\n", ns}'; }

start_term "Idle Target" 60 60
labels=()
pids=()
k=0
for entry in "${notes[@]}"; do
    label=note$k
    if [[ $entry == *=* && ${entry%%=*} != */* && ${entry%%,*} == *=* ]]; then
        label=${entry%%=*}
        entry=${entry#*=}
    fi
    IFS=, read -r -a words <<<"$entry"
    # A wrapper that execs the note, so that its PID is the note's.
    KLEEVO=$E2E_DIR/note$k
    printf '#!/bin/sh\nexec env %s "%s"\n' "${words[*]:1}" "$(realpath "${words[0]}")" >"$KLEEVO"
    chmod +x "$KLEEVO"
    start_note
    # Each note apart, so that the star pressed is the star of the note being attached.
    xdotool windowmove "$NOTE" $((420 + (k % 3) * 270)) $((80 + (k / 3) * 180))
    wait_until 3 at "$NOTE" $((420 + (k % 3) * 270)) $((80 + (k / 3) * 180)) ||
        fail "$label did not move aside"
    attach_to "Idle Target"
    labels+=("$label")
    pids+=("$KLEEVO_PID")
    k=$((k + 1))
done
"$bare" --timer </dev/null >/dev/null 2>&1 &
labels+=("qt-timer")
pids+=("$!")
E2E_PIDS+=("$!")
# The same with a second, quiet X connection in its loop, as the note's window services have.
"$bare" --timer --connection </dev/null >/dev/null 2>&1 &
labels+=("qt-timer+conn")
pids+=("$!")
E2E_PIDS+=("$!")
"$plain_tick" "$TERM_WINDOW" </dev/null >/dev/null 2>&1 &
labels+=("plain-tick")
pids+=("$!")
E2E_PIDS+=("$!")
if [ -n "${KLEEVO_IDLE_CPUS-}" ]; then
    for pid in "${pids[@]}"; do taskset -a -cp "$KLEEVO_IDLE_CPUS" "$pid" >/dev/null; done
fi
sleep 2

results=$E2E_DIR/idle
: >"$results"
for ((r = 0; r < runs; r++)); do
    before=()
    for pid in "${pids[@]}"; do before+=("$(switches_of "$pid") $(cpu_ns_of "$pid")"); done
    sleep "$seconds"
    line=
    for i in "${!pids[@]}"; do
        read -r s0 c0 <<<"${before[$i]}"
        line+="$(($(switches_of "${pids[$i]}") - s0)) $(($(cpu_ns_of "${pids[$i]}") - c0)) "
    done
    echo "$line" >>"$results"
    echo "window $((r + 1))/$runs: $line" >&2
done

python3 - "$results" "$seconds" "${labels[@]}" <<'EOF'
import statistics, sys
path, seconds, labels = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
rows = [[int(v) for v in line.split()] for line in open(path) if line.strip()]
wakes = {l: [r[2 * i] / seconds for r in rows] for i, l in enumerate(labels)}
cpu = {l: [r[2 * i + 1] / 1e6 / seconds for r in rows] for i, l in enumerate(labels)}
def fig(v, f):
    return f"{statistics.median(v):{f}} ({min(v):{f}}-{max(v):{f}})"
print(f"{'program':<15} {'wake-ups/s':<20} CPU ms/s")
for l in labels:
    print(f"{l:<15} {fig(wakes[l], '.1f'):<20} {fig(cpu[l], '.3f')}")
# The ratio in each window apart as well: the programs run at the same time, so a window in
# which the machine was busy moves them alike, and the spread of these ratios is the measure's.
for ref in ("qt-timer", "qt-timer+conn", "plain-tick"):
    for l in labels[:-3]:
        per = [a / b for a, b in zip(cpu[l], cpu[ref])]
        print(f"{l}/{ref}: {statistics.median(cpu[l]) / statistics.median(cpu[ref]):.2f}x of the"
              f" medians; per window {fig(per, '.2f')}")
EOF
