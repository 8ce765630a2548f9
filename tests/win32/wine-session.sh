# shellcheck shell=bash
# A Wine session for tests: a fresh prefix in a temp dir, on the private X session of
# tests/support/xsession.sh (which must be running), with Wine's desktop process held open.
#
#   source tests/win32/wine-session.sh
#   wine_session_start KEEPALIVE_EXE [LOGPIXELS]  # exports WINEPREFIX and the rest; non-zero
#                                                 # (and says why) on failure
#   ...                                           # Wine programs now run in that prefix
#   wine_session_stop                             # ends every process of the prefix, removes it
#
# KEEPALIVE_EXE is wine_keepalive.exe of a Windows build (tests/win32/WineKeepAlive.cpp).
# LOGPIXELS sets the prefix's dots per inch (default 96), as the display settings of Windows do.
# wine_session_stop must run before the X session ends; nothing here adds to the EXIT trap. Safe
# under set -euo pipefail.

# Every wait has the tests' one deadline (tests/support/wait.sh).
# shellcheck source=tests/support/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait.sh"

# Per session: the keep-alive ends itself after this long even if nobody stops it.
WINE_SESSION_LIFETIME=${WINE_SESSION_LIFETIME:-1100}

_wine_session_fail() {
    echo "wine-session: $*" >&2
    wine_session_stop
    return 1
}

wine_session_start() {
    local keepalive=$1 dpi=${2:-96} tool
    for tool in wine wineboot wineserver; do
        command -v "$tool" >/dev/null ||
            { echo "wine-session: $tool is missing: apt-get install wine wine64" >&2; return 1; }
    done
    [ -f "$keepalive" ] || { echo "wine-session: no keep-alive at $keepalive" >&2; return 1; }

    WINE_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kleevo-wine.XXXXXX") || return 1
    WINE_SESSION_KEEPALIVE_PID=
    # A fresh prefix each run: nothing left from an earlier run can change a result. The
    # overrides keep wineboot from installing Mono and Gecko (and from asking to download them),
    # keep menu entries out of the host, and turn the crash debugger off: with it on, a crashed
    # program may exit 0, and its dialog would wait for a click for ever.
    export WINEPREFIX="$WINE_SESSION_DIR/prefix" WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
    export WINE_SESSION_DIR

    # Without the wait for the server the first GUI program started afterwards stalls 10 s once.
    if ! { timeout 180 wineboot -i && timeout 60 wineserver -w; } >"$WINE_SESSION_DIR/wineboot.log" 2>&1; then
        cat "$WINE_SESSION_DIR/wineboot.log" >&2
        _wine_session_fail "wineboot did not finish in a fresh prefix"
        return 1
    fi
    if [ "$dpi" != 96 ]; then
        if ! { timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d "$dpi" /f && timeout 60 wineserver -w; } >"$WINE_SESSION_DIR/logpixels.log" 2>&1; then
            _wine_session_fail "cannot set LogPixels to $dpi"
            return 1
        fi
    fi

    # Wine's desktop process: the first Wine GUI program of a session starts it (explorer.exe),
    # and it inherits that program's standard handles. Started by a test under ctest, it would
    # hold ctest's output pipe open, and ctest would wait for it until the session ended. So a
    # keep-alive with its handles on /dev/null starts the desktop first and holds it open; the
    # server stays a while after its last client so that nothing restarts between two programs.
    timeout 30 wineserver -p30 >/dev/null 2>&1 || { _wine_session_fail "cannot start wineserver"; return 1; }
    local ready="$WINE_SESSION_DIR/keepalive.ready"
    wine "$keepalive" "Z:${ready//\//\\}" "$WINE_SESSION_LIFETIME" </dev/null >/dev/null 2>&1 &
    WINE_SESSION_KEEPALIVE_PID=$!
    _wine_session_ready_or_dead() { [ -e "$ready" ] || ! kill -0 "$WINE_SESSION_KEEPALIVE_PID" 2>/dev/null; }
    if ! wait_for "the Wine keep-alive" -- _wine_session_ready_or_dead 2>/dev/null; then
        _wine_session_fail "the Wine keep-alive did not come up within $KLEEVO_WAIT_SECONDS s"
        return 1
    fi
    [ -e "$ready" ] && return 0
    _wine_session_fail "the Wine keep-alive exited before it was ready"
}

wine_session_stop() {
    [ -n "${WINE_SESSION_DIR-}" ] || return 0
    if [ -d "$WINEPREFIX" ]; then
        # Ends this prefix's server and with it every Wine process of the session, the
        # keep-alive and the desktop process included; other prefixes are not touched.
        timeout 30 wineserver -k >/dev/null 2>&1 || true
        timeout 30 wineserver -w >/dev/null 2>&1 || true
    fi
    if [ -n "${WINE_SESSION_KEEPALIVE_PID-}" ]; then
        kill "$WINE_SESSION_KEEPALIVE_PID" 2>/dev/null || true
        wait "$WINE_SESSION_KEEPALIVE_PID" 2>/dev/null || true
    fi
    rm -rf "$WINE_SESSION_DIR"
    unset WINE_SESSION_DIR WINE_SESSION_KEEPALIVE_PID
    return 0
}

# Converts a host path to the path a Wine program sees (Z: is the host's root).
wine_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s\n' "${path//\//\\}"
}
