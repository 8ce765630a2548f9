# shellcheck shell=bash
# The accessibility bus (AT-SPI) for a test, on a session bus of the test's own: source it after
# tests/support/kleevo.sh, call atspi_start before starting the program, then drive the program
# with `atspi COMMAND ...` (tests/support/atspi.py says which commands there are).

ATSPI_DRIVER="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi.py"

# Starts the session bus and, on it, the accessibility bus, and has the toolkit talk to it
# whether or not a screen reader asked for it.
atspi_start() {
    [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
    dbus-daemon --session --nofork --address="unix:path=$E2E_DIR/bus" \
        </dev/null >"$E2E_DIR/bus.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for "the session bus" -- test -S "$E2E_DIR/bus" || fail "the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/bus"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    unset NO_AT_BRIDGE
    # The program joins the accessibility bus only once the bus is there: started on demand, it
    # would come up after the program had looked for it.
    wait_for "the accessibility bus" -- dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress || fail "the accessibility bus did not start"
}

atspi() { /usr/bin/python3 "$ATSPI_DRIVER" "$@"; }
# No showing object of role $1 named $2.
atspi_absent() { ! atspi find "$@"; }
