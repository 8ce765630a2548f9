# shellcheck shell=bash
# The Windows program's road under Wine goes on past a failed check, so that one run shows every
# check that fails; a step the rest depends on dies at once.
#
#   source tests/wine-e2e/checks.sh
#   check DESCRIPTION COMMAND [ARG...]   # "ok: ..." or "FAILED: ...", counted in $failures
#   die MESSAGE                          # "FAILED: MESSAGE", exit 1
#   checks_passed                        # non-zero, saying how many, when any check failed

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}
die() {
    echo "FAILED: $*" >&2
    exit 1
}
checks_passed() {
    [ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; return 1; }
}
