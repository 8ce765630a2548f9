#!/usr/bin/env bash
# shellcheck disable=SC2015,SC2016 # "a && b || fail" is meant; the inner scripts expand later
# Checks with-xsession.sh the way its users lean on it: the command's status comes back, the
# display has a window manager (or none with --no-wm), nothing is printed, and the session is
# gone afterwards, also when it is interrupted.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The status of the command, and no stray output on either stream.
"$here/with-xsession.sh" bash -c 'exit 7' >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 7 ] || fail "status $status, expected 7"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "stray output: $(cat "$work/out" "$work/err")"

# A window manager runs, and what the session leaves behind is gone afterwards.
"$here/with-xsession.sh" bash -c '
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || exit 11
    echo "$XSESSION_XVFB_PID $XSESSION_WM_PID $XSESSION_DIR ${DISPLAY#:}"' >"$work/session"
status=$?
[ "$status" = 0 ] || fail "session with a window manager: status $status"
read -r xvfb wm dir display <"$work/session"
sleep 0.2
for pid in "$xvfb" "$wm"; do
    # The PID could have been reused by now; only a process of the same name counts.
    if [ -n "$pid" ] && ps -p "$pid" -o comm= 2>/dev/null | grep -qE 'Xvfb|openbox'; then
        fail "process $pid outlived its session"
    fi
done
[ ! -e "$dir" ] || fail "temp dir $dir left behind"
[ ! -e "/tmp/.X$display-lock" ] || fail "display :$display still locked"

# Each window manager on offer comes up, alone with its helpers, and goes with the session.
for wm in xfwm4 i3; do
    XSESSION_WM=$wm "$here/with-xsession.sh" bash -c '
        xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || exit 11
        [ "$XSESSION_WM" = "$1" ] || exit 12
        [ "$1" != xfwm4 ] || pgrep -x -P "$PPID" dbus-daemon >/dev/null || exit 13
        echo "$XSESSION_WM_PID" $(pgrep -P "$PPID")' wm "$wm" >"$work/session" 2>"$work/err"
    status=$?
    [ "$status" = 0 ] || fail "session with $wm: status $status $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "session with $wm printed: $(cat "$work/err")"
    sleep 0.2
    read -ra pids <"$work/session"
    for pid in "${pids[@]}"; do
        if ps -p "$pid" -o comm= 2>/dev/null | grep -qE "$wm|dbus-daemon|Xvfb"; then
            fail "$wm's process $pid outlived its session"
        fi
    done
done

# Monitors side by side, the first of them the primary.
XSESSION_MONITORS=2 XSESSION_SCREEN=2000x600x24 "$here/with-xsession.sh" bash -c '
    xrandr --listmonitors | grep -q "^ 0: +\?\*\?monitor-0 1000/[0-9]*x600/[0-9]*+0+0" || exit 21
    xrandr --listmonitors | grep -q "^ 1: .*monitor-1 1000/[0-9]*x600/[0-9]*+1000+0" || exit 22'
status=$?
[ "$status" = 0 ] || fail "two monitors: status $status"

"$here/with-xsession.sh" --no-wm bash -c '
    [ -z "$XSESSION_WM_PID" ] || exit 12
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" && exit 13
    xprop -root >/dev/null || exit 14'
status=$?
[ "$status" = 0 ] || fail "session without a window manager: status $status"

# Sourced by a strict script: errexit must not cut the clean-up short.
bash -c 'set -euo pipefail
    source "$1/xsession.sh"
    xsession_start
    echo "$XSESSION_XVFB_PID $XSESSION_DIR"' strict "$here" >"$work/strict"
status=$?
[ "$status" = 0 ] || fail "strict script: status $status"
read -r xvfb dir <"$work/strict"
sleep 0.2
if ps -p "$xvfb" -o comm= 2>/dev/null | grep -q Xvfb; then
    fail "a strict script's Xvfb ($xvfb) outlived it"
    kill "$xvfb"
fi
[ ! -e "$dir" ] || fail "a strict script left $dir behind"

# Interrupted: the command gets the signal and the session still goes.
"$here/with-xsession.sh" bash -c 'echo "$XSESSION_DIR"; exec sleep 60' >"$work/dir" &
runner=$!
for ((i = 0; i < 100; i++)); do
    [ -s "$work/dir" ] && break
    sleep 0.05
done
kill -TERM "$runner"
wait "$runner"
status=$?
[ "$status" = 143 ] || fail "interrupted session: status $status, expected 143"
dir=$(cat "$work/dir")
[ -n "$dir" ] && [ ! -e "$dir" ] || fail "interrupted session left $dir behind"

exit $((failures > 0))
