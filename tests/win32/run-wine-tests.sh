#!/usr/bin/env bash
# Runs the Windows side's tests under Wine, in a fresh prefix, on a private Xvfb display with
# openbox: the Win32 window services, the core and the widgets, cross-built with mingw-w64, and
# the installed program end to end.
#
#   tests/win32/run-wine-tests.sh [--no-qt] [BUILD_DIR [CTEST_ARGS...]]
#
# By default builds everything with scripts/build-windows.sh into BUILD_DIR (default
# build/windows), which builds Qt for Windows first if it is not in its cache. --no-qt builds
# only the core, the window services and their tests, with no Qt, into BUILD_DIR (default
# build/win32): a quick check of the Windows side. Extra arguments go to ctest (for instance
# -R Placement, or -L unit for the core tests alone). Runs each test once through
# tests/support/run-ctest.sh: a failing Win32 or installed-program test is run once more and, if
# it passes then, named as having passed only on its rerun; a unit or widget test is never run
# again. Prints the summary when everything passes, the failures and the logs otherwise, and
# exits non-zero on a failure. Every step is bounded in time; everything the script starts it
# stops again by PID.
# shellcheck disable=SC2317 # cleanup runs from the EXIT trap
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
with_qt=1
if [ "${1-}" = --no-qt ]; then
    with_qt=0
    shift
fi
if [ "$with_qt" = 1 ]; then
    build=$(realpath -m "${1:-$root/build/windows}")
else
    build=$(realpath -m "${1:-$root/build/win32}")
fi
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

if [ "$with_qt" = 1 ]; then
    "$root/scripts/build-windows.sh" "$build" || fail "the Windows build failed"
    # The Qt DLLs and the compiler's runtime DLLs, for the tests that run from the build folder.
    qt=$("$root/scripts/build-qt-windows.sh" --print-prefix)
    runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
else
    mkdir -p "$build" || fail "cannot create $build"
    if ! {
        timeout 300 cmake -S "$root" -B "$build" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
            -DKLEEVO_WITH_QT=OFF -DKLEEVO_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLEEVO_WERROR=ON &&
            timeout 1800 cmake --build "$build" -j"$(nproc)"
    } >"$build/build.log" 2>&1; then
        tail -n 40 "$build/build.log" >&2
        fail "the cross build failed; its whole log is $build/build.log"
    fi
fi

# shellcheck source=tests/support/xsession.sh
source "$root/tests/support/xsession.sh" || fail "tests/support/xsession.sh is missing"
# shellcheck source=tests/win32/wine-session.sh
source "$here/wine-session.sh" || fail "tests/win32/wine-session.sh is missing"

ctest_pid=

cleanup() {
    if [ -n "$ctest_pid" ]; then
        kill "$ctest_pid" 2>/dev/null
        wait "$ctest_pid" 2>/dev/null
    fi
    wine_session_stop
}

# openbox, because with no window manager every DestroyWindow of a shown window waits 2 s.
# shellcheck disable=SC2119 # no options: the session comes with its window manager
xsession_start || fail "cannot start the X session"
# xsession_start chained xsession_stop onto EXIT; Wine goes first, while its display is still up.
trap 'cleanup; xsession_stop' EXIT

WINE_SESSION_LIFETIME=$keepalive_lifetime
# With Qt every executable lands at the top of the build folder, so that it finds the DLLs there.
keepalive=$(find "$build" -name wine_keepalive.exe -print -quit)
[ -n "$keepalive" ] || fail "no wine_keepalive.exe in $build"
wine_session_start "$keepalive" || fail "cannot start the Wine session"
if [ "$with_qt" = 1 ]; then
    WINEPATH="$(wine_path "$qt/bin");$(wine_path "$runtime");$(wine_path "$pthread")"
    export WINEPATH
fi

# In the background so that a signal reaches the traps at once rather than after ctest. The
# Win32 tests share one Wine session and run one at a time; the installed program's two runs
# have sessions of their own.
timeout "$run_timeout" "$root/tests/support/run-ctest.sh" "$build" --timeout "$test_timeout" "$@" &
ctest_pid=$!
wait "$ctest_pid"
status=$?
ctest_pid=

if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && echo "run-wine-tests: the tests ran out of their $run_timeout s" >&2
    echo "run-wine-tests: failed; the whole log is $build/ctest.log" >&2
else
    grep -E "\(Skipped\)" "$build/ctest.log" || true
fi
exit "$status"
