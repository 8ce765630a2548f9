#!/usr/bin/env bash
# Runs the tests of a build folder once, the way test.sh and tests/win32/run-wine-tests.sh do:
#
#   tests/support/run-ctest.sh BUILD_DIR [CTEST_ARGS...]
#
# Every test carries one group label: unit, widgets, x11, e2e, reliability or wine (`ctest -L
# GROUP` runs one group); a test in none is named on the output, and never rerun. A failing test that drives a real window manager or Wine (x11, e2e,
# reliability, wine) is run once more, and if it passes then it is named on the output as having
# passed only on its rerun: the run passes, and says so. A unit or widget test is never run
# again: one that fails fails the run. Prints ctest's summary; on a failure the failing tests'
# output, and the whole log's path. Exits 0 when every test passed (perhaps on its rerun), 1
# otherwise. CTEST_ARGS (-j, --timeout, -R, -L, ...) go to both runs. When KLEEVO_RERUN_LIST names
# a file, the names of the tests that passed only on their rerun are added to it.
set -uo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: ${0##*/} BUILD_DIR [CTEST_ARGS...]" >&2
    exit 2
fi
dir=$1
shift
log=$dir/ctest.log
rerun_log=$dir/ctest-rerun.log
groups="unit widgets x11 e2e reliability wine"

# Lines of the log that say something: no "Start" lines, no passed tests.
news() { grep -vE "^ *(Start|[0-9]+/[0-9]+ Test .* Passed)" "$1"; }

# "name<TAB>label;label" for every test the arguments select.
listing=$(ctest --test-dir "$dir" --show-only=json-v1 "$@" 2>/dev/null | python3 -c '
import json, sys
for test in json.load(sys.stdin).get("tests", []):
    labels = [v for p in test.get("properties", []) if p["name"] == "LABELS" for v in p["value"]]
    print(test["name"] + "\t" + ";".join(labels))
') || { echo "run-ctest: cannot list the tests of $dir" >&2; exit 1; }
unlabelled=$(awk -F'\t' -v groups=" $groups " '{
    n = split($2, labels, ";"); ok = 0
    for (i = 1; i <= n; i++) if (index(groups, " " labels[i] " ")) ok = 1
    if (!ok) print "    " $1 }' <<<"$listing")
# Said at the top of the output, and such a test is never run twice: give it its group in CMake.
if [ -n "$unlabelled" ]; then
    echo "run-ctest: these tests carry none of the group labels ($groups), and are never rerun:"
    echo "$unlabelled"
fi

# Never rerun: the tests of the code alone, and any test in no group.
never_rerun() {
    awk -F'\t' -v name="$1" -v groups=" x11 e2e reliability wine " '$1 == name {
        n = split($2, labels, ";"); rerun = 0
        for (i = 1; i <= n; i++) if (index(groups, " " labels[i] " ")) rerun = 1
        if (!rerun || $2 ~ /(^|;)(unit|widgets)(;|$)/) found = 1 } END {exit !found}' <<<"$listing"
}

ctest --test-dir "$dir" --output-on-failure "$@" >"$log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
    grep -E "tests passed|Total Test time" "$log"
    exit 0
fi

failed=$dir/Testing/Temporary/LastTestsFailed.log
if [ ! -s "$failed" ]; then
    news "$log" >&2
    echo "run-ctest: ctest exited $status with no test failed; its whole log is $log" >&2
    exit 1
fi
mapfile -t names < <(cut -d: -f2- "$failed")
for name in "${names[@]}"; do
    if never_rerun "$name"; then
        news "$log" >&2
        echo "run-ctest: $name failed, and a unit or widget test is never run again; the whole log is $log" >&2
        exit 1
    fi
done

echo "run-ctest: failed, and run once more as they drive a real window manager or Wine: ${names[*]}"
ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@" >"$rerun_log" 2>&1
rerun_status=$?
still_failing=
[ "$rerun_status" -eq 0 ] || still_failing=$(cut -d: -f2- "$failed")
flaky=()
for name in "${names[@]}"; do
    grep -qxF "$name" <<<"$still_failing" || flaky+=("$name")
done
if [ "$rerun_status" -ne 0 ]; then
    news "$log" >&2
    echo "run-ctest: and on the rerun:" >&2
    news "$rerun_log" >&2
    echo "run-ctest: failed twice: $(tr '\n' ' ' <<<"$still_failing"); the logs are $log and $rerun_log" >&2
    exit 1
fi
# What the first run said about them, so that the reason is on record.
news "$log"
grep -E "tests passed|Total Test time" "$log"
for name in "${flaky[@]}"; do
    echo "PASSED ONLY ON ITS RERUN: $name"
    [ -z "${KLEEVO_RERUN_LIST-}" ] || echo "$name" >>"$KLEEVO_RERUN_LIST"
done
exit 0
