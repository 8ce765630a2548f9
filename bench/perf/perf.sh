# shellcheck shell=bash disable=SC2154
# What the bench scripts share: the build they measure, and readings of a running program.
# Sourced; expects $repo and $build.

# Configures $build (Release, with the benchmarks) and builds the targets named.
perf_build() {
    mkdir -p "$build"
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLEEVO_BENCH=ON \
        >"$build/perf-configure.log" 2>&1 || { cat "$build/perf-configure.log" >&2; exit 1; }
    cmake --build "$build" -j"${KLEEVO_PERF_JOBS:-6}" --target "$@" \
        >"$build/perf-build.log" 2>&1 || { tail -n 30 "$build/perf-build.log" >&2; exit 1; }
}

# The path of the built program $1 in $build, empty when there is none.
find_built() { find "$build" -type f -name "$1" -perm -u+x | head -n 1; }

# The resident set of process $1, in KiB.
rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
