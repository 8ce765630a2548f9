#!/usr/bin/env bash
# Without a display the program says so in one line and exits non-zero.
set -u
err=$(mktemp)
trap 'rm -f "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$KLEEVO" 2>"$err" >/dev/null
status=$?
[ "$status" -ne 0 ] || { echo "FAIL: exit status 0 without a display" >&2; exit 1; }
[ "$status" -lt 128 ] || { echo "FAIL: died of a signal ($status)" >&2; exit 1; }
[ "$(wc -l <"$err")" -eq 1 ] || { echo "FAIL: expected one line, got:" >&2; cat "$err" >&2; exit 1; }
echo "ok: $(cat "$err")"
