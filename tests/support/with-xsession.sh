#!/usr/bin/env bash
# Runs a command in a private X session (see xsession.sh) and exits with the command's status.
#
#   tests/support/with-xsession.sh [--no-wm] command [args...]
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/support/xsession.sh
source "$here/xsession.sh"

options=()
if [ "${1-}" = --no-wm ]; then
    options=(--no-wm)
    shift
fi
if [ $# -eq 0 ]; then
    echo "usage: ${0##*/} [--no-wm] command [args...]" >&2
    exit 2
fi

xsession_start "${options[@]}" || exit 1

# The command runs as a child we wait for, so that a signal to us reaches it too and we can
# still take the session down behind it.
child=
# shellcheck disable=SC2317 # called by the traps below
forward() {
    if [ -n "$child" ]; then
        kill "-$1" "$child" 2>/dev/null
        wait "$child" 2>/dev/null
    fi
    exit "$2"
}
trap 'forward HUP 129' HUP
trap 'forward INT 130' INT
trap 'forward TERM 143' TERM

"$@" <&0 &
child=$!
wait "$child"
status=$?
child=
exit "$status"
