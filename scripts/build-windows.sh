#!/usr/bin/env bash
# Cross-builds Kleevo for 64-bit Windows on Linux, from a fresh clone, in one command:
#
#   scripts/build-windows.sh [BUILD_DIR]     # BUILD_DIR defaults to build/windows
#
# Builds Qt for Windows first when it is not in its cache yet (scripts/build-qt-windows.sh, about
# 13 minutes on 2 cores, once), then kleevo.exe and its tests with mingw-w64, and makes:
#   BUILD_DIR/stage/             the program with everything it needs to run: kleevo.exe, the Qt
#                                DLLs and plugins, the compiler's runtime DLLs
#   BUILD_DIR/kleevo-setup.exe   the installer (per user or per machine, silent with /S)
#
# Quiet unless something fails; then it shows the end of the failing step's log. KLEEVO_JOBS sets
# the parallel compile jobs (default: every core).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
jobs=${KLEEVO_JOBS:-$(nproc)}

fail() {
    echo "build-windows: $*" >&2
    exit 1
}

# Runs a step with its output in a log, shown in part if the step fails.
step() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "failed: $*; the whole log is $log"
    fi
}

for tool in x86_64-w64-mingw32-g++-posix cmake makensis; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test installs it)"
done

KLEEVO_QT_WINDOWS_JOBS=${KLEEVO_QT_WINDOWS_JOBS:-$jobs} "$root/scripts/build-qt-windows.sh"
qt=$("$root/scripts/build-qt-windows.sh" --print-prefix)

mkdir -p "$build"
step "$build/configure.log" cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DCMAKE_BUILD_TYPE=Release -DKLEEVO_WITH_QT=ON -DKLEEVO_TESTS=ON -DKLEEVO_WERROR=ON
step "$build/build.log" nice cmake --build "$build" -j"$jobs"

# The stage is what the installer carries, so it is made afresh each time: nothing left from an
# earlier build can creep into it.
stage=$build/stage
rm -rf "$stage"
step "$build/stage.log" cmake --install "$build" --prefix "$stage" --strip
for file in kleevo.exe platforms/qwindows.dll; do
    [ -f "$stage/$file" ] || fail "the stage in $stage lacks $file"
done

# makensis compresses 25 MB: only when the program or the installer's script changed.
sum=$( (cd "$stage" && find . -type f -print0 | sort -z | xargs -0 sha256sum) |
    cat - "$root/packaging/NSIS.template.in" "$build/CPackConfig.cmake" | sha256sum)
setup=$build/kleevo-setup.exe
if [ ! -f "$setup" ] || [ "$(cat "$setup.sum" 2>/dev/null)" != "$sum" ]; then
    rm -f "$setup" "$setup.sum"
    step "$build/cpack.log" cpack --config "$build/CPackConfig.cmake" -B "$build"
    [ -f "$setup" ] || fail "cpack made no $setup; its log is $build/cpack.log"
    echo "$sum" >"$setup.sum"
fi
