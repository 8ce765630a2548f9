#!/usr/bin/env bash
# The window manager dies (kill -9) while the note follows an xterm, and a new one starts later.
# Without one, the note keeps following and the dialog lists the root's children that carry
# WM_STATE; with the new one, the note is put back on top and follows on.
# Nothing is printed.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
[ -n "${XSESSION_WM_PID-}" ] || fail "run under with-xsession.sh with a window manager"

start_term "Survivor Term" 100 100
start_note
attach_to "Survivor Term"
wait_for "the note in the top band" -- above "$NOTE" || fail "the attached note is not on top"

# The note moves by as much as the terminal's client corner, whatever frame lies around it.
expect_following() {
    local tx ty nx ny
    read -r tx ty < <(corner_of "$TERM_WINDOW")
    read -r nx ny < <(corner_of "$NOTE")
    "$@" || fail "the terminal did not move ($1)"
    local tx2 ty2
    read -r tx2 ty2 < <(corner_of "$TERM_WINDOW")
    wait_for "the note to follow" -- at "$NOTE" $((nx + tx2 - tx)) $((ny + ty2 - ty)) ||
        fail "the note did not follow ($1): at $(corner_of "$NOTE"), expected $((nx + tx2 - tx)) $((ny + ty2 - ty))"
}
unmanaged_move() {
    xdotool windowmove "$TERM_WINDOW" "$1" "$2"
    wait_for "the terminal at $1 $2" -- at "$TERM_WINDOW" "$1" "$2"
}

kill -KILL "$XSESSION_WM_PID"
check=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}')
wait_for "the window manager's check window to go" -- gone "$check" || fail "the window manager's check window stayed"
expect_following unmanaged_move 300 250

# A terminal that came after the window manager is in no client list: the dialog finds it only
# among the root's children that carry WM_STATE (set here, as a window manager would).
start_term "Latecomer Term" 150 150
xprop -id "$TERM_WINDOW" -f WM_STATE 32c -set WM_STATE "1, 0"
attach_to "Latecomer Term"
expect_following unmanaged_move 200 150

# With the band's state gone from the note, only the new window manager can bring it back.
xprop -id "$NOTE" -remove _NET_WM_STATE

mkdir -p "$E2E_DIR/openbox/config" "$E2E_DIR/openbox/cache"
XDG_CONFIG_HOME="$E2E_DIR/openbox/config" XDG_CACHE_HOME="$E2E_DIR/openbox/cache" \
    openbox --startup "touch '$E2E_DIR/openbox/ready'" </dev/null >"$E2E_DIR/openbox/log" 2>&1 &
E2E_PIDS+=($!)
wait_for "the new openbox" -- test -e "$E2E_DIR/openbox/ready" || fail "the new window manager did not start"
wait_for "the new openbox to frame the terminal" -- sh -c "xprop -id $TERM_WINDOW _NET_FRAME_EXTENTS | grep -q =" ||
    fail "the new window manager did not take the terminal"
wait_for "the note back in the top band" -- above "$NOTE" || fail "the note did not get back on top with the new window manager"
expect_following move_client_to "$TERM_WINDOW" 400 300
kill -0 "$KLEEVO_PID" || fail "the program ended"
expect_quiet_stderr
echo "ok"
