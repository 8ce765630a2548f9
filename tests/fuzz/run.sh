#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each from its seed corpus in tests/fuzz/corpus/,
# and fails on the first crash, leak, sanitizer report or broken promise. New inputs go to a
# scratch folder; the seeds in the repository stay as they are.
#
#   tests/fuzz/run.sh BUILD_DIR [SECONDS_EACH]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [SECONDS_EACH]}
seconds=${2:-10}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kleevo-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for name in title property; do
    fuzzer=$build/${name}_fuzzer
    [ -x "$fuzzer" ] || { echo "run.sh: $fuzzer is not built" >&2; exit 1; }
    mkdir -p "$scratch/$name"
    if ! "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
        -artifact_prefix="$scratch/$name-" "$scratch/$name" "$here/corpus/$name" \
        >"$scratch/$name.log" 2>&1; then
        tail -n 40 "$scratch/$name.log" >&2
        echo "run.sh: ${name}_fuzzer failed; the input that did it:" >&2
        ls "$scratch/$name-"* >&2 2>/dev/null || true
        exit 1
    fi
    grep -E "^Done [0-9]+ runs" "$scratch/$name.log" | sed "s/^/$name: /"
done
