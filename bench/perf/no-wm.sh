#!/usr/bin/env bash
# The desktop without a window manager, for run-all.sh: a private Xvfb 1280x800 at 96 dpi and
# nothing else, where the windows of kleevo-x11-windows carry WM_STATE as if a window manager had
# taken them, and `kleevo-x11-windows --client-list` publishes what a window manager publishes
# for a client to list them (its check window, _NET_SUPPORTED and the root's _NET_CLIENT_LIST,
# kept up to date), redirecting nothing: the program lists the windows from the client list, as
# on a real desktop, and every move still goes straight to the X server. The desktop grows to
# each size in turn; at each, the dialog beside the snapshot it takes, the snapshot in a loop and
# the minimal list of the same windows (plain xcb, three requests a window), and, at the first
# size of 500 or more and at the last, the real program's resident set after one dialog open
# with Apply.
#
#   bench/perf/no-wm.sh OUT SIZE...
#
# Reads from the environment (run-all.sh sets them): KLEEVO, PERF_WINDOWS_TOOL, PERF_NOTE_BENCH,
# PERF_SNAPSHOT_BENCH, PERF_PROBE, PERF_PROBE_PRIORITY, PERF_MIRROR, PERF_MOVES and PERF_RUNS.
# First the follow lag beside kleevo-mirror (lag.nowm.R). Writes into OUT: dialog.nowm.N.json,
# snapshot.nowm.N.json, rss.nowm.N, nowm.sizes. Ends everything it started by PID, also when it
# fails or is stopped.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=$1
shift
sizes=("$@")

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"
XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start --no-wm
# shellcheck source=tests/support/kleevo.sh
source "$repo/tests/support/kleevo.sh"
trap 'e2e_cleanup; xsession_stop' EXIT

# The windows in the root's client list.
listed() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l || true; }
listed_at_least() { [ "$(listed)" -ge "$1" ]; }
listed_none() { [ "$(listed)" = 0 ]; }

# Up before the program, as a window manager is.
"$PERF_WINDOWS_TOOL" --client-list >"$out/nowm-check.id" &
E2E_PIDS+=($!)
wait_until 30 test -s "$out/nowm-check.id" || fail "no client list on the desktop"

# A long command as a child that we wait for, so that a signal to us ends it too at once (the
# trap's cleanup ends it by its PID) instead of waiting for it to finish.
run() {
    "$@" &
    local pid=$!
    E2E_PIDS+=("$pid")
    wait "$pid"
}

has_lines() { [ "$(wc -l <"$1")" -ge "$2" ]; }
# shellcheck source=bench/perf/perf.sh
source "$here/perf.sh"

# One open of the dialog with Apply, and the resident set 1 s after, into $1.
open_apply_rss() {
    press_star
    "$PERF_PROBE" wait viewable "$DIALOG" 30 || fail "the star did not open the dialog"
    press_apply
    "$PERF_PROBE" wait hidden "$DIALOG" 30 || fail "Apply did not close the dialog"
    sleep 1
    rss_of "$KLEEVO_PID" >"$1"
}

# The real program first, so that the desktop's windows go up above it, clear of its note.
start_note

# The follow lag with nothing between the followers and the X server: the note follows one
# window, kleevo-mirror another, and the probe moves each in turn by a configure request of its
# own, as there is no window manager to ask.
echo "  no window manager, follow lag ..."
# The mirror and its target lie below the note's, so that it never covers the note's star.
"$PERF_WINDOWS_TOOL" --count 1 --net-name "lag target note" --geometry 300x200+60+60 --wm-state \
    >"$out/nowm-lag-note.id" &
lag_pids=($!)
"$PERF_WINDOWS_TOOL" --count 1 --net-name "lag target mirror" --geometry 300x200+60+560 \
    --wm-state >"$out/nowm-lag-mirror.id" &
lag_pids+=($!)
wait_until 30 has_lines "$out/nowm-lag-note.id" 1 || fail "no target for the note"
wait_until 30 has_lines "$out/nowm-lag-mirror.id" 1 || fail "no target for the mirror"
wait_until 30 listed_at_least 2 || fail "the targets are not in the client list"
attach_to "lag target note"
"$PERF_MIRROR" "$(cat "$out/nowm-lag-mirror.id")" 450 0 >"$out/nowm-mirror.id" &
lag_pids+=($!)
E2E_PIDS+=("${lag_pids[@]}")
wait_until 5 test -s "$out/nowm-mirror.id" || fail "the mirror did not come up"
sleep 1
for ((r = 0; r < PERF_RUNS; r++)); do
    # shellcheck disable=SC2086 # the probe's priority, a command line or nothing
    $PERF_PROBE_PRIORITY "$PERF_PROBE" lag "$PERF_MOVES" "$(cat "$out/nowm-lag-note.id")" "$NOTE" \
        "$(cat "$out/nowm-lag-mirror.id")" "$(cat "$out/nowm-mirror.id")" >"$out/lag.nowm.$r" ||
        fail "the follow lag probe failed"
done
# The desktop's own windows come next: the targets and the mirror go.
for pid in "${lag_pids[@]}"; do { kill "$pid" && wait "$pid"; } 2>/dev/null || true; done
wait_until 30 listed_none || fail "the targets stayed in the client list"

have=0
attached=0
for size in "${sizes[@]}"; do
    [ "$size" -gt "$have" ] || continue
    echo "  no window manager, desktop of $size windows ..."
    "$PERF_WINDOWS_TOOL" --count $((size - have)) --net-name "bench window {n}" \
        --geometry 200x100+1050+650 --wm-state >"$out/nowm-windows.$size" &
    E2E_PIDS+=($!)
    wait_until 120 has_lines "$out/nowm-windows.$size" $((size - have)) ||
        fail "the window helper did not put up $((size - have)) windows"
    wait_until 120 listed_at_least "$size" || fail "the client list does not name $size windows"
    have=$size
    if [ "$attached" = 0 ]; then
        attach_to "bench window 1"
        attached=1
    fi
    run "$PERF_NOTE_BENCH" --benchmark_filter='BM_DialogOpen|BM_BareShow' \
        --benchmark_repetitions="$PERF_RUNS" --benchmark_out="$out/dialog.nowm.$size.json" \
        --benchmark_out_format=json >"$out/dialog.nowm.log" 2>&1 ||
        { cat "$out/dialog.nowm.log" >&2; fail "the dialog benchmark failed ($size windows)"; }
    KLEEVO_BENCH_WINDOWS=$size run "$PERF_SNAPSHOT_BENCH" \
        --benchmark_filter="^BM_(Snapshot|MinimalList)/$size/" \
        --benchmark_repetitions="$PERF_RUNS" --benchmark_out="$out/snapshot.nowm.$size.json" \
        --benchmark_out_format=json >"$out/snapshot.nowm.log" 2>&1 ||
        { cat "$out/snapshot.nowm.log" >&2; fail "the snapshot benchmark failed ($size windows)"; }
    if { [ "$size" -ge 500 ] && ! ls "$out"/rss.nowm.* >/dev/null 2>&1; } ||
        [ "$size" = "${sizes[-1]}" ]; then
        open_apply_rss "$out/rss.nowm.$size"
    fi
    echo "$size" >>"$out/nowm.sizes"
    echo "  ($size windows done at ${SECONDS} s)"
done
kill -0 "$KLEEVO_PID" || fail "the program ended on the desktop without a window manager"
if [ -s "$E2E_DIR/kleevo.err" ]; then
    echo "no-wm: the program printed on stderr:" >&2
    cat "$E2E_DIR/kleevo.err" >&2
fi
