#!/usr/bin/env bash
# The note's first paint under Wine beside a bare window of the same Qt showing one label
# (bare_window.exe --label, bench/perf/BareWindow.cpp): in one fresh prefix, the two started in
# turn RUNS times each from one folder of the program and its DLLs, and for each start the time
# from the launch to the window and from the window to its first whole paint (the window's part
# of the screen no longer black and the same in two screenshots in a row). Prints each start and
# the medians; the screenshots come every 60 ms or so, which is the resolution of the paint time.
#
#   tests/support/with-xsession.sh bench/wine/first-paint.sh [BUILD_DIR [RUNS]]
#
# BUILD_DIR is the Windows build (scripts/build-windows.sh; default build/windows), RUNS 5.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
runs=${2:-5}
[ -f "$build/stage/kleevo.exe" ] && [ -f "$build/bare_window.exe" ] ||
    { echo "no $build/stage/kleevo.exe or $build/bare_window.exe: run scripts/build-windows.sh" >&2; exit 1; }
[ -n "${DISPLAY-}" ] || { echo "run this through tests/support/with-xsession.sh" >&2; exit 1; }

# shellcheck source=tests/win32/wine-session.sh
source "$root/tests/win32/wine-session.sh"
# shellcheck source=tests/support/kleevo.sh
source "$root/tests/support/kleevo.sh"
set -euo pipefail
trap 'wine_session_stop; e2e_cleanup' EXIT
unset WINEPATH
wine_session_start "$build/wine_keepalive.exe" || exit 1

# The same DLLs and plugins for both.
folder=$E2E_DIR/program
cp -r "$build/stage" "$folder"
cp "$build/bare_window.exe" "$folder/"
folder_win=$(wine_path "$folder")

# Whether the window at X, Y, W, H is painted: under a tenth of it black, and the same as at the
# last look (kept in $E2E_DIR/last.rgb).
painted_still() {
    local now=$E2E_DIR/now.rgb black
    import -window root -crop "${W}x${H}+${X}+${Y}" +repage -depth 8 "rgb:$now" 2>/dev/null || return 1
    black=$(od -An -v -tu1 -w3 "$now" | awk '$1 < 8 && $2 < 8 && $3 < 8 {n++} END {print n + 0}')
    if [ "$black" -lt $((W * H / 10)) ] && cmp -s "$now" "$E2E_DIR/last.rgb"; then
        return 0
    fi
    mv "$now" "$E2E_DIR/last.rgb"
    return 1
}

ms() { echo $(((${2/./} - ${1/./}) / 1000)); }

# Starts $2 (with the arguments after it) and measures its window, titled $1; prints
# "launch-to-window window-to-paint" in milliseconds.
measure() {
    local title=$1 exe=$2 pid launched mapped painted window
    shift 2
    rm -f "$E2E_DIR/last.rgb"
    launched=$EPOCHREALTIME
    wine "$folder_win\\$exe" "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    wait_for "the window \"$title\"" -- window_named "$title" || return 1
    mapped=$EPOCHREALTIME
    window=$(window_named "$title")
    read -r X Y W H < <(geometry_of "$window")
    wait_for "the first paint of \"$title\"" -- painted_still || return 1
    painted=$EPOCHREALTIME
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    wait_for "the window \"$title\" to go" -- sh -c "! xdotool search --onlyvisible --name '^$title\$'" || true
    echo "$(ms "$launched" "$mapped") $(ms "$mapped" "$painted")"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

: >"$E2E_DIR/note" && : >"$E2E_DIR/bare"
for ((run = 1; run <= runs; run++)); do
    read -r bw bp < <(measure "Bare window" bare_window.exe --label)
    read -r nw np < <(measure Kleevo kleevo.exe)
    echo "start $run: bare window + label: window ${bw} ms, painted ${bp} ms later; note: window ${nw} ms, painted ${np} ms later"
    echo "$bw $bp" >>"$E2E_DIR/bare"
    echo "$nw $np" >>"$E2E_DIR/note"
done
for what in bare note; do
    echo "median of $runs, $what: window $(cut -d' ' -f1 "$E2E_DIR/$what" | median) ms after the launch, painted $(cut -d' ' -f2 "$E2E_DIR/$what" | median) ms after the window"
done
