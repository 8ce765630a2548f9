#!/usr/bin/env bash
# The program's resident set (VmRSS) on its own private Xvfb, in one of two ways:
#
#   bench/perf/memory.sh opens [OPENS] [EVERY]
#       openbox, 500 windows in the bottom right corner, the note attached to an xterm; then
#       OPENS (1000) rounds of star, list and Apply, the resident set printed every EVERY (100)
#       rounds, with the time the rounds took.
#   bench/perf/memory.sh desktop [COUNT...]
#       no window manager; for each COUNT (500 2000 5000) a fresh session of that many windows
#       (with WM_STATE, and named in the root's client list by `kleevo-x11-windows
#       --client-list`, as a window manager would, so that they are listed as on a real
#       desktop), the resident set 5 s after the start, then after one round of star, list and
#       Apply, and the peak (VmHWM) of that round.
#
#   KLEEVO                  the program (default: build/dev/kleevo at the top of the tree)
#   KLEEVO_X11_WINDOWS      the windows tool (default: found beside the program)
#   KLEEVO_MEMORY_HEAPTRACK a file: the program runs under heaptrack, which writes it there
#   KLEEVO_MEMORY_SMAPS     a file name: /proc/PID/smaps at each sample goes to NAME.OPENS
#   KLEEVO_MEMORY_INFO      a file name: the allocator's malloc_info() on each desktop goes to
#                           NAME.COUNT (through gdb)
#
# Everything it starts it ends again by PID.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
export KLEEVO=${KLEEVO:-$repo/build/dev/kleevo}
build=$(dirname "$KLEEVO")
windows_tool=${KLEEVO_X11_WINDOWS:-$(find "$build" -type f -name kleevo-x11-windows -perm -u+x | head -n 1)}
mode=${1:-opens}
[ $# -gt 0 ] && shift

# shellcheck source=bench/perf/perf.sh
source "$here/perf.sh"
hwm_of() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
# The resident set's three parts: the heap and other private memory, mapped files (the
# libraries' pages among them), shared memory.
parts_of() { awk '/^RssAnon:/ {a=$2} /^RssFile:/ {f=$2} /^RssShmem:/ {s=$2} END {print a, f, s}' "/proc/$1/status"; }

# shellcheck source=tests/support/xsession.sh
source "$repo/tests/support/xsession.sh"

# The note, plain or under heaptrack; sets KLEEVO_PID (the program itself) and NOTE.
start_measured_note() {
    if [ -z "${KLEEVO_MEMORY_HEAPTRACK-}" ]; then
        start_note
        return
    fi
    heaptrack -o "$KLEEVO_MEMORY_HEAPTRACK" "$KLEEVO" </dev/null >"$E2E_DIR/heaptrack.out" 2>&1 &
    local tracker=$! i
    E2E_PIDS+=("$tracker")
    for ((i = 0; i < 200; i++)); do
        KLEEVO_PID=$(pgrep -P "$tracker" -x kleevo || true)
        [ -n "$KLEEVO_PID" ] && break
        sleep 0.1
    done
    [ -n "$KLEEVO_PID" ] || fail "heaptrack did not start the program"
    wait_until 20 window_of_pid "$KLEEVO_PID" || fail "no note window"
    NOTE=$(window_of_pid "$KLEEVO_PID")
    wait_until 10 viewable "$NOTE" || fail "the note is not shown"
}

# Ends the program by its PID (heaptrack, if it runs under it, then writes its file).
end_measured_note() {
    kill "$KLEEVO_PID" 2>/dev/null || true
    local i
    for ((i = 0; i < 600; i++)); do
        kill -0 "$KLEEVO_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "${KLEEVO_MEMORY_HEAPTRACK-}" ]; then
        sleep 2
        sed 's/^/    heaptrack: /' "$E2E_DIR/heaptrack.out"
    fi
}

# Whether the dialog becomes $1 (viewable or hidden) within $2 s: polled every millisecond by
# kleevo-perf-probe where it is built beside the program, as run-all.sh's soak does (ten times
# quicker a round than polling every 50 ms), else with wait_until.
probe=$(find "$build" -type f -name kleevo-perf-probe -perm -u+x | head -n 1)
dialog_is() {
    if [ -n "$probe" ]; then
        "$probe" wait "$1" "$DIALOG" "$2"
    else
        wait_until "$2" "$1" "$DIALOG"
    fi
}

# One round: the star, the dialog up with its list, Apply, the dialog gone. The star is found
# once (the note stays attached to a window that does not move), and Apply again only when the
# dialog went up elsewhere; each click is one xdotool without its 100 ms pause after it.
star=
round() {
    if [ -z "$star" ]; then
        wait_still "$NOTE"
        read -r nx ny < <(corner_of "$NOTE")
        star="$((nx + 217)) $((ny + 5))"
    fi
    # shellcheck disable=SC2086 # the two coordinates
    xdotool mousemove $star click --delay 1 1
    dialog_is viewable "$1" || fail "the star did not open the dialog"
    press_apply --delay 1
    if ! dialog_is hidden "$1"; then
        read -r DX DY < <(corner_of "$DIALOG")
        press_apply --delay 1
        dialog_is hidden "$1" || fail "Apply did not close the dialog"
    fi
}

case $mode in
opens)
    opens=${1:-1000}
    every=${2:-100}
    XSESSION_SCREEN=1280x800x24 XSESSION_DPI=96 xsession_start
    # shellcheck source=tests/support/kleevo.sh
    source "$repo/tests/support/kleevo.sh"
    trap 'e2e_cleanup; xsession_stop' EXIT
    start_term "Memory Target" 60 60
    start_measured_note
    sleep 0.5
    attach_to "Memory Target"
    "$windows_tool" --count 500 --net-name "memory window {n}" --geometry 200x100+1050+650 \
        >"$E2E_DIR/windows" &
    E2E_PIDS+=($!)
    until [ "$(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | wc -l)" -ge 501 ]; do
        sleep 0.5
    done
    echo "opens rss_kib delta_kib seconds anon_kib file_kib shmem_kib"
    first=
    started=$SECONDS
    for ((i = 1; i <= opens; i++)); do
        round 5
        if ((i % every == 0 || i == 1)); then
            rss=$(rss_of "$KLEEVO_PID")
            first=${first:-$rss}
            echo "$i $rss $((rss - first)) $((SECONDS - started)) $(parts_of "$KLEEVO_PID")"
            [ -z "${KLEEVO_MEMORY_SMAPS-}" ] || cp "/proc/$KLEEVO_PID/smaps" "$KLEEVO_MEMORY_SMAPS.$i"
        fi
    done
    ;;
desktop)
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(500 2000 5000)
    echo "windows start_kib after_kib peak_kib anon_kib file_kib shmem_kib"
    for count in "${counts[@]}"; do
        (
            xsession_start --no-wm
            # shellcheck source=tests/support/kleevo.sh
            source "$repo/tests/support/kleevo.sh"
            trap 'e2e_cleanup; xsession_stop' EXIT
            "$windows_tool" --client-list >"$E2E_DIR/check" &
            E2E_PIDS+=($!)
            wait_until 30 test -s "$E2E_DIR/check" || fail "no client list on the desktop"
            "$windows_tool" --count "$count" --wm-state --net-name "memory window {n}" \
                --geometry 200x100+1050+650 >"$E2E_DIR/windows" &
            tool=$!
            E2E_PIDS+=("$tool")
            until [ "$(wc -l <"$E2E_DIR/windows")" -ge "$count" ] &&
                [ "$(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | wc -l)" -ge "$count" ]; do
                kill -0 "$tool" 2>/dev/null || fail "the windows tool failed"
                sleep 0.2
            done
            start_measured_note
            sleep 5
            start=$(rss_of "$KLEEVO_PID")
            open_dialog
            press_apply
            wait_until 30 hidden "$DIALOG" || fail "Apply did not close the dialog"
            sleep 1
            echo "$count $start $(rss_of "$KLEEVO_PID") $(hwm_of "$KLEEVO_PID") $(parts_of "$KLEEVO_PID")"
            [ -z "${KLEEVO_MEMORY_SMAPS-}" ] || cp "/proc/$KLEEVO_PID/smaps" "$KLEEVO_MEMORY_SMAPS.$count"
            if [ -n "${KLEEVO_MEMORY_INFO-}" ]; then
                # shellcheck disable=SC2016 # $1 is gdb's: the value fopen returned
                gdb -p "$KLEEVO_PID" -batch -ex "call (void*)fopen(\"$KLEEVO_MEMORY_INFO.$count\", \"w\")" \
                    -ex 'call (int)malloc_info(0, $1)' -ex 'call (int)fclose($1)' >/dev/null 2>&1
            fi
            end_measured_note
        )
    done
    ;;
*)
    echo "usage: memory.sh opens [OPENS] [EVERY] | memory.sh desktop [COUNT...]" >&2
    exit 2
    ;;
esac
if [ "$mode" = opens ]; then
    end_measured_note
fi
