# shellcheck shell=bash
# A private X session for tests: Xvfb on a free display with openbox as its window manager.
#
#   source tests/support/xsession.sh
#   xsession_start [--no-wm]   # exports DISPLAY; returns non-zero (and says why) on failure
#   ...                        # X clients now run on the private display
#   xsession_stop              # optional: also runs when the shell exits
#
# Exported while the session runs:
#   DISPLAY             the private display, ":N"
#   XSESSION_DIR        a temp dir holding the logs (xvfb.log, openbox.log) and openbox's config
#                       and cache dirs (config/, cache/); removed by xsession_stop
#   XSESSION_XVFB_PID   the X server
#   XSESSION_WM_PID     openbox, empty with --no-wm; a test may end it to see a desktop without
#                       a window manager
#
# Read when the session starts: XSESSION_SCREEN (default 1280x800x24) and XSESSION_DPI
# (default 96).
#
# Nothing is printed unless starting fails. openbox's own chatter (a harmless note about a
# missing menu) goes to its log. xsession_start adds xsession_stop to the shell's EXIT trap
# (keeping a trap that was already there) and makes INT, TERM and HUP exit the shell, so the
# session never outlives the script that started it. Safe under set -euo pipefail: no command
# here that may fail is left unguarded, as errexit would cut the clean-up short.

XSESSION_SCREEN=${XSESSION_SCREEN:-1280x800x24}
# The screen's dots per inch, also published as Xft.dpi, which is where the
# toolkits take their scale factor from.
XSESSION_DPI=${XSESSION_DPI:-96}

_xsession_fail() {
    echo "xsession: $*" >&2
    local log
    for log in "${XSESSION_DIR:-/nonexistent}"/xvfb.log "${XSESSION_DIR:-/nonexistent}"/openbox.log; do
        if [ -s "$log" ]; then
            echo "xsession: last lines of ${log##*/}:" >&2
            tail -n 5 "$log" | sed 's/^/    /' >&2
        fi
    done
    xsession_stop
    return 1
}

# Ends a child of this shell by its PID: politely, then firmly after five seconds.
_xsession_end() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 0
}

# Starts Xvfb on the first display from 99 on that is free. Xvfb itself is the judge of "free"
# (it refuses a display whose lock it cannot take), so two sessions starting at once cannot end
# up on the same display; -displayfd tells us when it accepts clients. -noreset: by default the
# server starts over whenever its last client leaves, refusing connections for a moment and
# dropping the root's properties, which a session without a window manager hits between any
# two clients.
_xsession_start_xvfb() {
    local fifo="$XSESSION_DIR/displayfd" number ready attempt
    mkfifo "$fifo" || return 1
    for ((attempt = 0, number = 99; attempt < 100; attempt++, number++)); do
        if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
            continue
        fi
        Xvfb ":$number" -screen 0 "$XSESSION_SCREEN" -dpi "$XSESSION_DPI" -nolisten tcp -noreset -displayfd 3 \
            3>"$fifo" </dev/null >>"$XSESSION_DIR/xvfb.log" 2>&1 &
        XSESSION_XVFB_PID=$!
        ready=
        # Ends with the display number once Xvfb is ready, or at EOF if it gave up.
        read -r -t 30 ready <"$fifo" || true
        if [ "$ready" = "$number" ]; then
            export DISPLAY=":$number" XSESSION_XVFB_PID
            return 0
        fi
        _xsession_end "$XSESSION_XVFB_PID"
        XSESSION_XVFB_PID=
    done
    return 1
}

_xsession_wm_ready() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    [[ $check == *"window id"* ]]
}

xsession_start() {
    local with_wm=1
    case "${1-}" in
    "") ;;
    --no-wm) with_wm=0 ;;
    *)
        echo "xsession: unknown option $1 (usage: xsession_start [--no-wm])" >&2
        return 2
        ;;
    esac
    if [ -n "${XSESSION_DIR-}" ]; then
        echo "xsession: a session is already running on $DISPLAY" >&2
        return 1
    fi
    local tool tools=(Xvfb xprop)
    [ "$with_wm" = 0 ] || tools+=(openbox)
    for tool in "${tools[@]}"; do
        if ! command -v "$tool" >/dev/null; then
            echo "xsession: $tool is not installed" >&2
            return 1
        fi
    done

    XSESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX") || return 1
    export XSESSION_DIR
    XSESSION_XVFB_PID=
    XSESSION_WM_PID=
    export XSESSION_WM_PID

    local previous
    previous=$(trap -p EXIT)
    if [ -n "$previous" ]; then
        eval "set -- $previous"
        # shellcheck disable=SC2064 # the old trap's text is meant to be expanded now
        trap "xsession_stop; $3" EXIT
    else
        trap xsession_stop EXIT
    fi
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM

    _xsession_start_xvfb || { _xsession_fail "cannot start Xvfb"; return 1; }
    if [ "$XSESSION_DPI" != 96 ]; then
        echo "Xft.dpi: $XSESSION_DPI" | xrdb -merge - ||
            { _xsession_fail "cannot set Xft.dpi"; return 1; }
    fi
    [ "$with_wm" = 1 ] || return 0

    mkdir -p "$XSESSION_DIR/config" "$XSESSION_DIR/cache"
    # openbox names its check window on the root before it is ready: a window mapped right then
    # is never managed. It runs its --startup command once it is, which is the sign we wait for.
    local ready="$XSESSION_DIR/openbox.ready"
    XDG_CONFIG_HOME="$XSESSION_DIR/config" XDG_CACHE_HOME="$XSESSION_DIR/cache" \
        openbox --startup "touch '$ready'" </dev/null >"$XSESSION_DIR/openbox.log" 2>&1 &
    XSESSION_WM_PID=$!
    local i
    for ((i = 0; i < 300; i++)); do
        [ -e "$ready" ] && _xsession_wm_ready && return 0
        kill -0 "$XSESSION_WM_PID" 2>/dev/null || break
        sleep 0.05
    done
    _xsession_fail "openbox did not come up on $DISPLAY"
}

xsession_stop() {
    [ -n "${XSESSION_DIR-}" ] || return 0
    _xsession_end "${XSESSION_WM_PID-}"
    _xsession_end "${XSESSION_XVFB_PID-}"
    rm -rf "$XSESSION_DIR"
    unset XSESSION_DIR XSESSION_XVFB_PID XSESSION_WM_PID DISPLAY
    return 0
}
