#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (qtbase only, shared, release) with mingw-w64 from Debian's own
# qt6-base source package, the same version as the host's Qt tools, and installs it into a cache
# folder outside the tree. A second run finds the finished prefix and does nothing.
#
#   scripts/build-qt-windows.sh                 # build if needed; quiet unless it builds or fails
#   scripts/build-qt-windows.sh --print-prefix  # print where the prefix is (or would be), only
#
# Environment:
#   KLEEVO_QT_WINDOWS_PREFIX  the install prefix (default
#                             ~/.cache/kleevo/qt-windows-VERSION-HASH, HASH naming the flags below)
#   KLEEVO_QT_WINDOWS_JOBS    parallel compile jobs (default: every core); the build runs niced
#
# Shared rather than static: the program, its widget tests and its core tests then share one set
# of Qt DLLs instead of linking 20 MB of Qt into each, Qt itself builds in about two thirds of the
# time, and the plugins are found by the usual folder layout instead of being imported by hand.
# The price is a folder of DLLs beside kleevo.exe, which the installer carries.
#
# The source comes from apt and nowhere else: apt checks it against the archive's signed index,
# and dpkg-source checks the tarballs against the .dsc when it unpacks them, as apt-get source
# does. When the machine has no deb-src entry at all, one is added beside its own Debian entries
# (the same URIs, suites, components and keyring) so that apt can reach the source package.
set -euo pipefail

fail() {
    echo "build-qt-windows: $*" >&2
    exit 1
}

triplet=x86_64-w64-mingw32
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) ||
    fail "qt6-base-dev-tools is not installed (scripts/install-deps.sh test installs it)"
upstream=${version%%+*}
upstream=${upstream%%-*}

# Written into the build folder; part of the hash, so a change here builds a new prefix.
toolchain_text="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
"

flags=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    "-DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir"
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    # Without INPUT_opengl=no the windows plugin still compiles its OpenGL context code.
    -DFEATURE_opengl=OFF
    -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF
    # Debian's tarball has no Wintab sources, and mingw has no wintab.h.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_testlib=ON
    -DFEATURE_freetype=ON
    # Everything bundled: the mingw sysroot has none of these libraries.
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)

hash=$(printf '%s\n' "$version" "$toolchain_text" "${flags[@]}" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kleevo
prefix=${KLEEVO_QT_WINDOWS_PREFIX:-$cache/qt-windows-$upstream-$hash}
stamp=$prefix/.kleevo-qt-complete

case "${1-}" in
"") ;;
--print-prefix)
    echo "$prefix"
    exit 0
    ;;
*)
    echo "usage: ${0##*/} [--print-prefix]" >&2
    exit 2
    ;;
esac

[ -e "$stamp" ] && exit 0

for tool in $triplet-g++-posix cmake ninja apt-get dpkg-source flock; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test installs it)"
done
[ -d "$host_cmake_dir/Qt6CoreTools" ] || fail "the host Qt's CMake files are missing (qt6-base-dev)"

mkdir -p "$(dirname "$prefix")"
# One build per prefix at a time; a second caller waits and then finds it done.
exec 9>"$prefix.lock"
flock 9
[ -e "$stamp" ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt_get() {
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

source_known() {
    apt-cache showsrc --only-source qt6-base 2>/dev/null | grep -qx "Version: $version"
}

# The URIs of the entries for which apt reports the origin "Debian", one a line, each ending in /.
debian_uris() {
    # shellcheck disable=SC2016 # apt's own placeholders
    apt-get indextargets --format '$(ORIGIN) $(REPO_URI)' 2>/dev/null |
        awk '$1 == "Debian" { print $2 }' | sort -u
}

# The deb-src twins of the enabled Debian lines "deb [options] URI suite components..." of the
# one-line source files.
one_line_twins() {
    local files=() f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v uris="$1" '
        BEGIN { n = split(uris, u, "\n"); for (i = 1; i <= n; i++) debian[u[i]] = 1 }
        $1 == "deb" {
            uri = $2
            if (uri ~ /^\[/) for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { uri = $(i + 1); break }
            sub(/\/*$/, "/", uri)
            if (uri in debian) { sub(/^deb/, "deb-src"); print }
        }' "${files[@]}"
}

# The deb-src twins of the enabled Debian stanzas of the deb822 source files: each stanza as it
# is, comments left out, with "Types: deb-src".
deb822_twins() {
    local files=() f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v uris="$1" '
        function flush() {
            if (body != "" && binary && enabled && ours) printf "Types: deb-src\n%s\n", body
            body = ""; binary = 0; enabled = 1; ours = 0
        }
        BEGIN {
            n = split(uris, u, "\n"); for (i = 1; i <= n; i++) debian[u[i]] = 1
            body = ""; binary = 0; enabled = 1; ours = 0
        }
        FNR == 1 { flush() }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]*#/ { next }
        /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") binary = 1; next }
        /^Enabled:/ && $2 == "no" { enabled = 0 }
        /^URIs:/ { for (i = 2; i <= NF; i++) { k = $i; sub(/\/*$/, "/", k); if (k in debian) ours = 1 } }
        { body = body $0 "\n" }
        END { flush() }' "${files[@]}"
}

has_deb_src_entry() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        2>/dev/null | grep -qE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)'
}

if ! source_known; then
    if ! has_deb_src_entry; then
        uris=$(debian_uris)
        one_line=$(one_line_twins "$uris")
        deb822=$(deb822_twins "$uris")
        [ -n "$one_line$deb822" ] || fail "found no Debian entry in apt's sources to add a deb-src twin of"
        echo "build-qt-windows: adding deb-src entries beside the machine's Debian ones" >&2
        note="# Added by Kleevo's scripts/build-qt-windows.sh: the source twins of the Debian entries."
        if [ -n "$one_line" ]; then
            printf '%s\n' "$note" "$one_line" |
                "${sudo[@]}" tee /etc/apt/sources.list.d/kleevo-deb-src.list >/dev/null
        fi
        if [ -n "$deb822" ]; then
            printf '%s\n' "$note" "$deb822" |
                "${sudo[@]}" tee /etc/apt/sources.list.d/kleevo-deb-src.sources >/dev/null
        fi
    fi
    apt_get update -qq >/dev/null || fail "apt-get update failed"
    source_known || fail "apt knows no source package qt6-base $version"
fi

# A prefix left unfinished by an earlier run is ours to remove; anything else there is not.
partial=$prefix/.kleevo-qt-partial
if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -e "$partial" ]; then
    fail "$prefix exists and is not a Qt this script began; remove it or choose another prefix"
fi
work=$prefix.build
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
touch "$partial"
log=$work/build.log
trap 'tail -n 20 "$log" >&2; echo "build-qt-windows: failed; the whole log is $log" >&2' ERR

cores=$(nproc)
jobs=${KLEEVO_QT_WINDOWS_JOBS:-$cores}
# About 1,560 CPU-seconds of compiling and linking, measured (194 s at -j10 on an idle 15-core
# machine; 2,600 CPU-seconds and 347 s on a busy one).
minutes=$(((1560 / (jobs < cores ? jobs : cores) + 59) / 60 + 1))
echo "Building Qt $upstream for Windows into $prefix: about $minutes minutes on $jobs cores (once; later runs reuse it)"

(
    cd "$work"
    apt-get source --download-only "qt6-base=$version"
    dpkg-source -x qt6-base_"$version".dsc src
) >>"$log" 2>&1
printf '%s' "$toolchain_text" >"$work/toolchain.cmake"

start=$SECONDS
{
    nice -n 10 cmake -S "$work/src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" "${flags[@]}"
    nice -n 10 cmake --build "$work/build" -j"$jobs"
    cmake --install "$work/build"
} >>"$log" 2>&1
trap - ERR

printf '%s\n' "Qt $version for $triplet, built by scripts/build-qt-windows.sh in $((SECONDS - start)) s with $jobs jobs" \
    "${flags[@]}" >"$prefix/kleevo-qt-build.txt"
touch "$stamp"
rm -f "$partial"
rm -rf "$work"
