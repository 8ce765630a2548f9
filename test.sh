#!/usr/bin/env bash
# Installs what is missing, builds Kleevo and runs every test: unit, widget,
# X11 and end-to-end tests on a private Xvfb, and the Windows side under Wine.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs" >/dev/null
log=build/test/ctest.log
if ! ctest --test-dir build/test -j"$jobs" --output-on-failure --timeout 300 >"$log" 2>&1; then
    grep -vE "^ *(Start|[0-9]+/[0-9]+ Test .* Passed)" "$log"
    exit 1
fi
tail -n 3 "$log"

if [ -x tests/win32/run-wine-tests.sh ]; then
    tests/win32/run-wine-tests.sh build/win32
fi
echo "All tests passed."
