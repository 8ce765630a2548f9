#!/usr/bin/env bash
# `kleevo-x11-windows --client-list` on a desktop without a window manager, where the benchmarks
# use it to list their crowds of windows as a window manager would: its check window names
# itself, and the root's client list names exactly the windows that carry WM_STATE, in the order
# they got it, as they come and go, also when hundreds come at once. A second one is refused.
# Run under with-xsession.sh --no-wm; KLEEVO_X11_WINDOWS names the tool.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
[ -x "${KLEEVO_X11_WINDOWS-}" ] || fail "KLEEVO_X11_WINDOWS must name kleevo-x11-windows"

ids_of() { grep -o '0x[0-9a-f]*' | while read -r id; do printf '0x%08x\n' "$id"; done; }
client_list() { xprop -root _NET_CLIENT_LIST | ids_of; }
lists() { [ "$(client_list)" = "$(cat "$@" 2>/dev/null)" ]; }

# Windows before it starts, and windows without WM_STATE, which it must leave out.
"$KLEEVO_X11_WINDOWS" --count 2 --net-name "early {n}" --wm-state >"$E2E_DIR/early" &
E2E_PIDS+=($!)
"$KLEEVO_X11_WINDOWS" --count 3 --net-name "unmanaged {n}" --no-wait >"$E2E_DIR/unmanaged" &
E2E_PIDS+=($!)
has_lines() { [ "$(wc -l <"$1")" = "$2" ]; }
wait_for "the early windows" -- has_lines "$E2E_DIR/early" 2
wait_for "the unmanaged windows" -- has_lines "$E2E_DIR/unmanaged" 3

"$KLEEVO_X11_WINDOWS" --client-list >"$E2E_DIR/check" &
E2E_PIDS+=($!)
wait_for "the check window" -- test -s "$E2E_DIR/check"
check=$(cat "$E2E_DIR/check")
expect_eq "$(xprop -root _NET_SUPPORTING_WM_CHECK | ids_of)" "$check" "the root's check window"
expect_eq "$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK | ids_of)" "$check" "the check window's own"
expect_eq "$(xprop -id "$check" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "kleevo-x11-windows"' \
    "the check window's name"
# Printed once the list names every window there was.
lists "$E2E_DIR/early" || fail "the list names $(client_list | tr '\n' ' '), not the early windows"

# Many at once, each made, named and given WM_STATE in a burst.
"$KLEEVO_X11_WINDOWS" --count 400 --net-name "crowd {n}" --wm-state >"$E2E_DIR/crowd" &
crowd=$!
E2E_PIDS+=("$crowd")
wait_for "the list to name the crowd after the early windows" -- lists "$E2E_DIR/early" "$E2E_DIR/crowd"

first=$(head -n 1 "$E2E_DIR/early")
# In a file: the wait reads it at every try, and a pipe would be empty after the first.
tail -n 1 "$E2E_DIR/early" >"$E2E_DIR/second-early"
xprop -id "$first" -remove WM_STATE
wait_for "a window that lost WM_STATE to leave the list" -- lists "$E2E_DIR/second-early" "$E2E_DIR/crowd"
kill "$crowd"
wait_for "the crowd's windows to leave the list as they go" -- lists "$E2E_DIR/second-early"

if "$KLEEVO_X11_WINDOWS" --client-list >/dev/null 2>"$E2E_DIR/second.err"; then
    fail "a second stand-in started beside the first"
fi
expect_eq "$(cat "$E2E_DIR/second.err")" \
    "kleevo-x11-windows: a window manager publishes the client list already" "the second's message"
echo "PASS: the stand-in's client list"
