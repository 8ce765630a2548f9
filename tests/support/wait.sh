# shellcheck shell=bash
# Waiting in the test scripts: a test waits for the condition it checks, never for a fixed time,
# and every wait has the same deadline. A slow or loaded machine then stretches every wait alike
# instead of failing the one whose guess was the tightest, and a wait that passes costs only as
# long as the condition takes.
#
#   source tests/support/wait.sh
#   wait_for DESCRIPTION -- COMMAND [ARG...]
#   holds SECONDS DESCRIPTION -- COMMAND [ARG...]
#
# wait_for runs COMMAND (its output discarded) every 50 ms until it succeeds and returns 0. Once
# KLEEVO_WAIT_SECONDS of wall time have passed (default 60) and one last try has failed too, it
# prints "timed out after N s waiting for DESCRIPTION" on stderr and returns 1. The deadline is
# wall time, not a count of tries, so that a condition that is itself slow to ask under load does
# not stretch it. Raise KLEEVO_WAIT_SECONDS on a machine that is slower still; a test that passes
# never comes near it.
#
# holds is the check that something stays so: COMMAND must succeed on every try for SECONDS (a
# fixed span, not a deadline: it is what is checked). It returns 1, saying when, at the first try
# that fails.
#
# Both are safe under set -euo pipefail and need nothing but bash 5.

KLEEVO_WAIT_SECONDS=${KLEEVO_WAIT_SECONDS:-60}

# Microseconds since the epoch.
_wait_now() { echo "${EPOCHREALTIME/[.,]/}"; }

# Seconds ("2", "0.5") in microseconds.
_wait_us() {
    local whole=${1%%.*} fraction=
    [[ $1 != *.* ]] || fraction=${1#*.}
    fraction=${fraction}000000
    echo $((${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

_wait_usage() {
    echo "usage: $1 -- COMMAND [ARG...]" >&2
    return 2
}

wait_for() {
    local what=${1-}
    if [ "${2-}" != -- ] || [ $# -lt 3 ]; then
        _wait_usage "wait_for DESCRIPTION"
        return 2
    fi
    shift 2
    local deadline
    deadline=$(($(_wait_now) + $(_wait_us "$KLEEVO_WAIT_SECONDS")))
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        [ "$(_wait_now)" -lt "$deadline" ] || break
        sleep 0.05
    done
    # The last try may have started just before the deadline and taken a while: one more, so
    # that a condition that came true meanwhile is not reported as missing.
    "$@" >/dev/null 2>&1 && return 0
    echo "timed out after $KLEEVO_WAIT_SECONDS s waiting for $what" >&2
    return 1
}

holds() {
    local seconds=${1-} what=${2-}
    if [ "${3-}" != -- ] || [ $# -lt 4 ]; then
        _wait_usage "holds SECONDS DESCRIPTION"
        return 2
    fi
    shift 3
    local start end
    start=$(_wait_now)
    end=$((start + $(_wait_us "$seconds")))
    while :; do
        if ! "$@" >/dev/null 2>&1; then
            echo "after $((($(_wait_now) - start) / 1000)) ms, no longer so: $what" >&2
            return 1
        fi
        [ "$(_wait_now)" -lt "$end" ] || return 0
        sleep 0.05
    done
}
