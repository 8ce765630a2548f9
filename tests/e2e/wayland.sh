#!/usr/bin/env bash
# Wayland sessions. With only a Wayland display the note runs unattached and
# quiet; with XWayland beside it the note runs on the X display, where other
# programs' windows can be listed. Runs inside a private X session.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

command -v weston >/dev/null || fail "weston is not installed"
weston --backend=headless-backend.so --socket=kleevo-wl --idle-time=0 \
    </dev/null >"$E2E_DIR/weston.log" 2>&1 &
E2E_PIDS+=($!)
wait_for "weston's socket" -- test -S "$XDG_RUNTIME_DIR/kleevo-wl" || fail "weston did not start"

# Wayland alone: the program keeps running and prints nothing.
x_display=$DISPLAY
unset DISPLAY
export WAYLAND_DISPLAY=kleevo-wl
start_kleevo
holds 2 "the program running on a Wayland-only session" -- kill -0 "$KLEEVO_PID" ||
    fail "the program ended on a Wayland-only session"
expect_quiet_stderr
kill "$KLEEVO_PID"
wait "$KLEEVO_PID" 2>/dev/null

# Wayland and X together: the note appears on the X display.
export DISPLAY=$x_display
start_kleevo
wait_for "the note on the X display" -- window_of_pid "$KLEEVO_PID" || fail "with XWayland present the note did not appear on the X display"
expect_quiet_stderr
echo "ok"
