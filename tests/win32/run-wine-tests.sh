#!/usr/bin/env bash
# Cross-builds the core, the Win32 window services and their tests with mingw-w64 and runs them
# under Wine, in a fresh prefix, on a private Xvfb display with openbox.
#
#   tests/win32/run-wine-tests.sh [BUILD_DIR [CTEST_ARGS...]]
#
# BUILD_DIR defaults to build/win32 at the top of the tree. Extra arguments go to ctest
# (for instance -R Placement). Prints ctest's summary when everything passes, the failures and
# the logs otherwise, and exits with ctest's status. Every step is bounded in time; everything
# the script starts it stops again by PID.
# shellcheck disable=SC2317 # end_child and cleanup run from the EXIT trap
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build/win32}")
shift $(($# > 0 ? 1 : 0))

# Per test, and for the whole ctest run; the keep-alive outlives the run by a margin.
test_timeout=60
run_timeout=900
keepalive_lifetime=$((run_timeout + 120))

fail() {
    echo "run-wine-tests: $*" >&2
    exit 1
}

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing: apt-get install g++-mingw-w64-x86-64 wine wine64 xvfb openbox"
done

mkdir -p "$build" || fail "cannot create $build"
if ! {
    timeout 300 cmake -S "$root" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DKLEEVO_WITH_QT=OFF -DKLEEVO_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        timeout 1800 cmake --build "$build" -j"$(nproc)"
} >"$build/build.log" 2>&1; then
    tail -n 40 "$build/build.log" >&2
    fail "the cross build failed; its whole log is $build/build.log"
fi

# shellcheck source=tests/support/xsession.sh
source "$root/tests/support/xsession.sh" || fail "tests/support/xsession.sh is missing"

work=$(mktemp -d "${TMPDIR:-/tmp}/kleevo-wine.XXXXXX") || fail "cannot create a temp dir"
ctest_pid=
keepalive_pid=

# A fresh prefix each run: nothing left from an earlier run can change a result. The overrides
# keep wineboot from installing Mono and Gecko (and from asking to download them), keep menu
# entries out of the host, and turn the crash debugger off: with it on, a crashed test may exit
# 0, and its dialog would wait for a click for ever.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

end_child() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

cleanup() {
    end_child "$ctest_pid"
    if [ -d "$WINEPREFIX" ]; then
        # Ends this prefix's server and with it every Wine process of the session, the
        # keep-alive and the desktop process included; other prefixes are not touched.
        timeout 30 wineserver -k >/dev/null 2>&1
        timeout 30 wineserver -w >/dev/null 2>&1
    fi
    end_child "$keepalive_pid"
    rm -rf "$work"
}

trap cleanup EXIT

# openbox, because with no window manager every DestroyWindow of a shown window waits 2 s.
# shellcheck disable=SC2119 # no options: the session comes with its window manager
xsession_start || fail "cannot start the X session"
# xsession_start chained xsession_stop onto EXIT; Wine goes first, while its display is still up.
trap 'cleanup; xsession_stop' EXIT

# Without the wait for the server the first GUI program started afterwards stalls 10 s once.
if ! { timeout 180 wineboot -i && timeout 60 wineserver -w; } >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log" >&2
    fail "wineboot did not finish in a fresh prefix"
fi

# ctest and Wine's desktop process: the first Wine GUI program of a session starts the desktop
# process (explorer.exe), which inherits that program's standard handles. Started by a test,
# it would hold ctest's output pipe open, and ctest would wait for it until the session ended.
# So a keep-alive with its handles on /dev/null starts the desktop first and holds it open; the
# server stays a while after its last client so that nothing restarts between two tests.
timeout 30 wineserver -p30 >/dev/null 2>&1 || fail "cannot start wineserver"
ready="$work/keepalive.ready"
wine "$build/tests/win32/wine_keepalive.exe" "Z:${ready//\//\\}" "$keepalive_lifetime" \
    </dev/null >/dev/null 2>&1 &
keepalive_pid=$!
for ((i = 0; i < 600; i++)); do
    [ -e "$ready" ] && break
    kill -0 "$keepalive_pid" 2>/dev/null || fail "the Wine keep-alive exited before it was ready"
    sleep 0.1
done
[ -e "$ready" ] || fail "the Wine keep-alive did not come up within a minute"

# In the background so that a signal reaches the traps at once rather than after ctest.
log="$build/ctest.log"
timeout "$run_timeout" ctest --test-dir "$build" --output-on-failure --timeout "$test_timeout" \
    "$@" >"$log" 2>&1 &
ctest_pid=$!
wait "$ctest_pid"
status=$?
ctest_pid=

if [ "$status" -ne 0 ]; then
    grep -vE "^ *(Start|[0-9]+/[0-9]+ Test .* Passed)" "$log" >&2
    [ "$status" -eq 124 ] && echo "run-wine-tests: ctest ran out of its $run_timeout s" >&2
    echo "run-wine-tests: ctest exited $status; its whole log is $log" >&2
else
    tail -n 3 "$log"
fi
exit "$status"
