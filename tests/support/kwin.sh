# shellcheck shell=bash
# A headless KWin Wayland session for a test, on the test's session bus: source it after
# tests/support/kleevo.sh and tests/support/atspi.sh, call atspi_start, then kwin_start. Windows
# are read and moved through KWin's scripting, as nothing else can on Wayland.

# Starts kwin_wayland on a virtual 1280 x 800 output, with XWayland, and points the Wayland
# clients at it; no X display but XWayland's, which KWIN_X_DISPLAY names. The installed binary carries file capabilities, which a sandbox may refuse to
# execute: a plain copy of it has none and runs.
kwin_start() {
    local binary
    binary=$(command -v kwin_wayland) || fail "kwin-wayland is not installed"
    cp "$binary" "$E2E_DIR/kwin_wayland" || fail "cannot copy kwin_wayland"
    KWIN_SOCKET="kleevo-kwin-$$"
    KWIN_LOG="$E2E_DIR/kwin.log"
    # KWin prints its scripts' print() as "js: ..." on stderr; kwin_eval reads them there.
    "$E2E_DIR/kwin_wayland" --virtual --xwayland --socket "$KWIN_SOCKET" --width 1280 --height 800 \
        </dev/null >"$KWIN_LOG" 2>&1 &
    local kwin=$!
    E2E_PIDS+=("$kwin")
    wait_for "kwin_wayland's socket" -- test -S "$XDG_RUNTIME_DIR/$KWIN_SOCKET" || fail "kwin_wayland did not start"
    wait_for "KWin on the session bus" -- dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.freedesktop.DBus.Peer.Ping || fail "KWin is not on the session bus"
    # The X display of KWin's XWayland, for X11 programs alone: the rest see no X display.
    wait_for "KWin's XWayland" -- pgrep -P "$kwin" Xwayland || fail "KWin started no XWayland"
    KWIN_X_DISPLAY=$(pgrep -a -P "$kwin" Xwayland | awk '{print $3}')
    unset DISPLAY
    export WAYLAND_DISPLAY="$KWIN_SOCKET"
}

_kwin_scripting() {
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting "org.kde.kwin.Scripting.$1" "${@:2}"
}

# Runs JavaScript in KWin and prints what it passes to say(), one line per call.
kwin_eval() {
    local tag="kleevotest$RANDOM$RANDOM" file
    file="$E2E_DIR/$tag.js"
    printf '%s\n' "function say(s) { print('$tag ' + s); }" \
        "var clients = workspace.clientList();" \
        "function named(caption) { for (var i = 0; i < clients.length; i++) if (clients[i].caption == caption) return clients[i]; return null; }" \
        "$1" "print('$tag-done');" >"$file"
    # KWin may run a started script a moment after it answers: its last line says it has run.
    _kwin_scripting loadScript string:"$file" string:"$tag" >/dev/null &&
        _kwin_scripting start >/dev/null &&
        wait_for "KWin to run $tag" -- grep -aq "^js: $tag-done" "$KWIN_LOG"
    _kwin_scripting unloadScript string:"$tag" >/dev/null
    grep -a "^js: $tag " "$KWIN_LOG" | sed "s/^js: $tag //"
}

# "x y width height" of the window titled $1, nothing if KWin shows no such window.
kwin_geometry() {
    kwin_eval "var c = named('$1'); if (c) { var g = c.frameGeometry; say(Math.round(g.x) + ' ' + Math.round(g.y) + ' ' + Math.round(g.width) + ' ' + Math.round(g.height)); }"
}
kwin_corner() { kwin_geometry "$1" | cut -d' ' -f1,2; }
# Prints the corner of the window titled $1 once KWin shows it: on a loaded machine a window
# shown again may take a while to be back.
kwin_corner_when_shown() {
    wait_for "\"$1\" in KWin" -- kwin_shown "$1" || fail "\"$1\" is not shown"
    kwin_corner "$1"
}
kwin_shown() { [ -n "$(kwin_geometry "$1")" ]; }
kwin_gone() { ! kwin_shown "$1"; }
kwin_at() { [ "$(kwin_corner "$1")" = "$2 $3" ]; }
kwin_above() { [ "$(kwin_eval "var c = named('$1'); if (c) say(c.keepAbove);")" = true ]; }
# Moves the window titled $1 by ($2, $3), as the user or KWin would.
kwin_move_by() {
    kwin_eval "var c = named('$1'); if (c) { var g = c.frameGeometry; c.frameGeometry = {x: g.x + $2, y: g.y + $3, width: g.width, height: g.height}; }" >/dev/null
}
# Every window KWin has, one a line, for a failure's message.
kwin_list() {
    kwin_eval "say('desktop ' + workspace.currentDesktop + ' shown'); for (var i = 0; i < clients.length; i++) { var c = clients[i], g = c.frameGeometry; say(c.caption + ' at ' + g.x + ',' + g.y + ' desktop ' + c.desktop + (c.minimized ? ' minimized' : '') + (c.keepAbove ? ' above' : '')); }"
}
# The title of the window that has the keyboard.
kwin_active() { kwin_eval "if (workspace.activeClient) say(workspace.activeClient.caption);"; }
kwin_has_keyboard() { [ "$(kwin_active)" = "$1" ]; }
kwin_minimize() { kwin_eval "var c = named('$1'); if (c) c.minimized = $2;" >/dev/null; }
kwin_script_loaded() {
    _kwin_scripting isScriptLoaded string:"$1" | grep -q "boolean true"
}
kwin_script_gone() { ! kwin_script_loaded "$1"; }
# Adds a second virtual desktop; kwin_desktop TITLE N puts a window on desktop N, and
# kwin_switch N shows desktop N.
kwin_add_desktop() {
    dbus-send --session --print-reply --dest=org.kde.KWin /VirtualDesktopManager \
        org.kde.KWin.VirtualDesktopManager.createDesktop uint32:1 string:Two >/dev/null
}
kwin_desktop() { kwin_eval "var c = named('$1'); if (c) c.desktop = $2;" >/dev/null; }
kwin_switch() { kwin_eval "workspace.currentDesktop = $1;" >/dev/null; }
