# shellcheck shell=bash
# A private X session for tests: Xvfb on a free display with a window manager (openbox unless
# told otherwise).
#
#   source tests/support/xsession.sh
#   xsession_start [--no-wm]   # exports DISPLAY; returns non-zero (and says why) on failure
#   ...                        # X clients now run on the private display
#   xsession_stop              # optional: also runs when the shell exits
#
# Exported while the session runs:
#   DISPLAY             the private display, ":N"
#   XSESSION_DIR        a temp dir holding the logs (xvfb.log, and the window manager's, named
#                       after it: openbox.log, ...) and the window manager's config and cache
#                       dirs (config/, cache/); removed by xsession_stop
#   XSESSION_XVFB_PID   the X server
#   XSESSION_WM         the window manager that runs (not exported with --no-wm)
#   XSESSION_WM_PID     its process, empty with --no-wm; a test may end it to see a desktop
#                       without a window manager
#
# Read when the session starts:
#   XSESSION_SCREEN     the screen, default 1280x800x24
#   XSESSION_DPI        its dots per inch, default 96
#   XSESSION_WM         the window manager: openbox (the default), xfwm4 (Xfce's), i3 (tiling;
#                       its terminals float, so that tests can move them, and it draws no bar),
#                       kwin_x11 (KDE's) or mutter (GNOME's, on X11); the last two with two
#                       desktops, as the others have
#   XSESSION_MONITORS   how many monitors side by side the screen is cut into (RandR monitors,
#                       as a graphics card with several outputs gives), default 1; the first is
#                       the primary
XSESSION_SCREEN=${XSESSION_SCREEN:-1280x800x24}
# Every wait has the tests' one deadline (wait.sh).
# shellcheck source=tests/support/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
# The screen's dots per inch, also published as Xft.dpi, which is where the
# toolkits take their scale factor from.
XSESSION_DPI=${XSESSION_DPI:-96}

_xsession_fail() {
    echo "xsession: $*" >&2
    local log
    for log in "${XSESSION_DIR:-/nonexistent}"/xvfb.log "${XSESSION_DIR:-/nonexistent}/${XSESSION_WM:-none}.log"; do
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

XSESSION_WM=${XSESSION_WM:-openbox}
XSESSION_MONITORS=${XSESSION_MONITORS:-1}

# Cuts the screen into XSESSION_MONITORS monitors of equal width, left to right, the first tied
# to Xvfb's one output (which makes it the primary).
_xsession_set_monitors() {
    [ "$XSESSION_MONITORS" -gt 1 ] || return 0
    local geometry width height each i output
    geometry=${XSESSION_SCREEN%x*}
    width=${geometry%x*}
    height=${geometry#*x}
    each=$((width / XSESSION_MONITORS))
    for ((i = 0; i < XSESSION_MONITORS; i++)); do
        output=none
        [ "$i" -gt 0 ] || output=screen
        # Sizes in millimetres at XSESSION_DPI, which is what the toolkits take the dpi from.
        xrandr --setmonitor "monitor-$i" \
            "$each/$((each * 254 / XSESSION_DPI / 10))x$height/$((height * 254 / XSESSION_DPI / 10))+$((i * each))+0" \
            "$output" >/dev/null 2>&1 || return 1
    done
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $XSESSION_MONITORS" ]
}

# Starts the window manager named by XSESSION_WM and sets XSESSION_WM_PID. Each says in its own
# way when it manages windows: a window mapped before that is never managed.
_xsession_start_wm() {
    local ready="$XSESSION_DIR/wm.ready" log="$XSESSION_DIR/$XSESSION_WM.log"
    mkdir -p "$XSESSION_DIR/config" "$XSESSION_DIR/cache"
    case "$XSESSION_WM" in
    openbox)
        # openbox names its check window on the root before it is ready. It runs its --startup
        # command once it is.
        XDG_CONFIG_HOME="$XSESSION_DIR/config" XDG_CACHE_HOME="$XSESSION_DIR/cache" \
            openbox --startup "touch '$ready'" </dev/null >"$log" 2>&1 &
        ;;
    xfwm4)
        # Its settings come from xfconfd, which the session bus starts; no accessibility bus. No
        # session manager to register with and no compositor to wait for. It has no startup
        # hook: it is ready once it has published the desktops.
        _xsession_start_bus || return 1
        XDG_CONFIG_HOME="$XSESSION_DIR/config" XDG_CACHE_HOME="$XSESSION_DIR/cache" \
            DBUS_SESSION_BUS_ADDRESS="$_XSESSION_BUS" NO_AT_BRIDGE=1 \
            xfwm4 --compositor=off --sm-client-disable </dev/null >"$log" 2>&1 &
        ;;
    kwin_x11)
        # As a user starts it on a bare X server (dbus-run-session -- kwin_x11 --replace), with
        # the bus as a process of our own. No compositing: Xvfb has no graphics card to do it
        # with. KWin starts with one desktop.
        _xsession_start_bus || return 1
        printf '%s\n' "[Desktops]" "Number=2" "Rows=1" >"$XSESSION_DIR/config/kwinrc"
        XDG_CONFIG_HOME="$XSESSION_DIR/config" XDG_CACHE_HOME="$XSESSION_DIR/cache" \
            XDG_RUNTIME_DIR="$XSESSION_DIR/runtime" DBUS_SESSION_BUS_ADDRESS="$_XSESSION_BUS" \
            KWIN_COMPOSE=N QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 \
            kwin_x11 --replace </dev/null >"$log" 2>&1 &
        ;;
    mutter)
        # GNOME's window manager on X11, its settings in memory (no dconf in HOME).
        _xsession_start_bus || return 1
        XDG_CONFIG_HOME="$XSESSION_DIR/config" XDG_CACHE_HOME="$XSESSION_DIR/cache" \
            XDG_RUNTIME_DIR="$XSESSION_DIR/runtime" DBUS_SESSION_BUS_ADDRESS="$_XSESSION_BUS" \
            GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
            mutter --x11 --replace --sm-disable </dev/null >"$log" 2>&1 &
        ;;
    i3)
        # The user's terminals float, as a tiling user would make a window they want to move.
        # i3 runs its exec lines once it manages windows.
        printf '%s\n' "# i3 config file (v4)" "font pango:monospace 8" "focus_follows_mouse no" \
            'for_window [class="XTerm"] floating enable' "exec touch '$ready'" \
            >"$XSESSION_DIR/config/i3.config"
        XDG_CONFIG_HOME="$XSESSION_DIR/config" XDG_CACHE_HOME="$XSESSION_DIR/cache" \
            i3 -c "$XSESSION_DIR/config/i3.config" </dev/null >"$log" 2>&1 &
        ;;
    esac
    XSESSION_WM_PID=$!
    _xsession_wm_up() {
        if _xsession_wm_ready; then
            case "$XSESSION_WM" in
            xfwm4 | kwin_x11 | mutter)
                xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q "= [2-9]" && return 0
                ;;
            *) [ -e "$ready" ] && return 0 ;;
            esac
        fi
        return 1
    }
    # Up, or dead: no use waiting for a window manager that has ended.
    _xsession_wm_up_or_dead() { _xsession_wm_up || ! kill -0 "$XSESSION_WM_PID" 2>/dev/null; }
    wait_for "$XSESSION_WM to manage the screen" -- _xsession_wm_up_or_dead 2>/dev/null && _xsession_wm_up
}

# A session bus of our own, for the window managers that talk over one (and end with it); sets
# _XSESSION_BUS and _XSESSION_BUS_PID.
_xsession_start_bus() {
    _XSESSION_BUS="unix:path=$XSESSION_DIR/bus"
    mkdir -p -m 700 "$XSESSION_DIR/runtime"
    dbus-daemon --session --nofork --address="$_XSESSION_BUS" </dev/null >"$XSESSION_DIR/bus.log" 2>&1 &
    _XSESSION_BUS_PID=$!
    wait_for "the session bus" -- test -S "$XSESSION_DIR/bus"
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
    case "$XSESSION_WM" in
    openbox | xfwm4 | i3 | kwin_x11 | mutter) ;;
    *)
        echo "xsession: unknown window manager '$XSESSION_WM' (openbox, xfwm4, i3, kwin_x11 or mutter)" >&2
        return 2
        ;;
    esac
    local tool tools=(Xvfb xprop)
    [ "$with_wm" = 0 ] || tools+=("$XSESSION_WM")
    [ "$XSESSION_MONITORS" = 1 ] || tools+=(xrandr)
    case "$XSESSION_WM" in
    xfwm4 | kwin_x11 | mutter) [ "$with_wm" = 0 ] || tools+=(dbus-daemon) ;;
    esac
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
    _xsession_set_monitors || { _xsession_fail "cannot make $XSESSION_MONITORS monitors"; return 1; }
    [ "$with_wm" = 1 ] || return 0
    export XSESSION_WM
    _xsession_start_wm || _xsession_fail "$XSESSION_WM did not come up on $DISPLAY"
}

xsession_stop() {
    [ -n "${XSESSION_DIR-}" ] || return 0
    _xsession_end "${XSESSION_WM_PID-}"
    _xsession_end "${_XSESSION_BUS_PID-}"
    _XSESSION_BUS_PID=
    _xsession_end "${XSESSION_XVFB_PID-}"
    rm -rf "$XSESSION_DIR"
    unset XSESSION_DIR XSESSION_XVFB_PID XSESSION_WM_PID DISPLAY
    return 0
}
