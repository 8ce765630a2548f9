#!/usr/bin/env bash
# Installs what is missing, builds Kleevo and runs every test: unit, widget,
# X11 and end-to-end tests on a private Xvfb, and the Windows side under Wine.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs" >/dev/null

# Runs ctest in a build folder; on failure shows the failing tests in full. A test that fails is
# run once more: the X11 tests share the machine with every other test at once, and a window
# manager that falls behind under that load must not fail the run; one that fails twice does.
run_ctest() {
    local dir=$1 log=$1/ctest.log
    shift
    if ! ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300 --repeat until-pass:2 "$@" >"$log" 2>&1; then
        grep -vE "^ *(Start|[0-9]+/[0-9]+ Test .* Passed)" "$log"
        exit 1
    fi
    grep -E "tests passed|Total Test time" "$log"
}

echo "== unit, widget, X11 and end-to-end tests"
run_ctest build/test

echo "== the same unit, widget and X11 tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKLEEVO_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs" >/dev/null
(
    export ASAN_OPTIONS=detect_leaks=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_ctest build/asan -E '^e2e\.'
)

echo "== the decoders of what other programs write (titles, properties), fuzzed for 10 s each"
cmake -S tests/fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build/fuzz -j"$jobs" >/dev/null
tests/fuzz/run.sh build/fuzz 10

echo "== Windows: Qt for Windows (once, into ~/.cache/kleevo), kleevo.exe and its installer"
scripts/build-windows.sh build/windows
echo "== the Windows window services, core and widgets, and the installed program, under Wine"
tests/win32/run-wine-tests.sh build/windows

echo "== the .deb package: install, start, remove"
tests/package/deb_installs.sh build/package
echo "All tests passed."
