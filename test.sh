#!/usr/bin/env bash
# Installs what is missing, builds Kleevo and runs every test: unit, widget,
# X11 and end-to-end tests on a private Xvfb, and the Windows side under Wine.
# Each phase prints its name and, at the end, what it took; docs/developing.md
# says how to run one phase or one test alone.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test

jobs=$(nproc)
# The tests that passed only on their rerun, named again at the end.
KLEEVO_RERUN_LIST=$(mktemp)
export KLEEVO_RERUN_LIST
trap 'rm -f "$KLEEVO_RERUN_LIST"' EXIT
# Each test once. A failing test that drives a real window manager or Wine is run once more and,
# if it passes then, named as having passed only on its rerun; unit and widget tests never are.
run_ctest() {
    tests/support/run-ctest.sh "$1" -j"$jobs" --timeout 300 "${@:2}"
}

timings=()
phase_started=
phase_name=
# Starts a phase: ends the one before, noting its wall time.
phase() {
    local now=$SECONDS
    [ -z "$phase_name" ] || timings+=("$(printf '%5d s  %s' $((now - phase_started)) "$phase_name")")
    phase_name=${1-}
    phase_started=$now
    [ -z "$phase_name" ] || echo "== $phase_name"
}

phase "build (RelWithDebInfo, with -Werror)"
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs" >/dev/null

phase "unit, widget, X11 and end-to-end tests"
run_ctest build/test

phase "the same unit, widget and X11 tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs" >/dev/null
(
    export ASAN_OPTIONS=detect_leaks=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_ctest build/asan -LE '^e2e$'
)

phase "the decoders of what other programs write (titles, properties), fuzzed for 10 s each"
# The fuzz targets are a project of their own (clang's libFuzzer), with their presets beside them.
(cd tests/fuzz && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$jobs" >/dev/null)
tests/fuzz/run.sh build/fuzz 10

phase "Windows: Qt for Windows (once, into ~/.cache/kleevo), kleevo.exe and its installer"
scripts/build-windows.sh build/windows
phase "the Windows window services, core and widgets, and the installed program, under Wine"
tests/win32/run-wine-tests.sh build/windows

phase "the .deb package: install, start, remove (system-wide, through apt)"
tests/package/deb_installs.sh build/package
phase
echo "Where the time went:"
printf '%s\n' "${timings[@]}"
if [ -s "$KLEEVO_RERUN_LIST" ]; then
    echo "Passed only on their rerun (each failed once first; see its log above):"
    sed 's/^/    /' "$KLEEVO_RERUN_LIST"
fi
echo "All tests passed in $SECONDS s."
