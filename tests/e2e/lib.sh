# shellcheck shell=bash
# Helpers for end-to-end tests of the real program on a private X session.
# Source after tests/support/xsession.sh has started the session (or run the
# test under with-xsession.sh). KLEEVO must name the built program.

set -u
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kleevo-e2e.XXXXXX")
mkdir -m 700 "$E2E_DIR/runtime"
export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$E2E_DIR/kleevo.err" ] && sed 's/^/    stderr: /' "$E2E_DIR/kleevo.err" >&2
    if [ -n "${E2E_SHOT_ON_FAIL-}" ]; then
        import -window root "$E2E_SHOT_ON_FAIL" 2>/dev/null && echo "screenshot: $E2E_SHOT_ON_FAIL" >&2
    fi
    exit 1
}

# Polls a command until it succeeds, for at most $1 seconds.
wait_until() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 20; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# Starts the program with its stderr in $E2E_DIR/kleevo.err; sets KLEEVO_PID.
start_kleevo() {
    "$KLEEVO" </dev/null >"$E2E_DIR/kleevo.out" 2>"$E2E_DIR/kleevo.err" &
    KLEEVO_PID=$!
    E2E_PIDS+=("$KLEEVO_PID")
}

# The first viewable X window of a process, by its _NET_WM_PID.
window_of_pid() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        echo "$id"
        return 0
    done
    return 1
}

# The window titled exactly $1.
window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# "x y width height" of a window's client area in root coordinates.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The colour of one screen pixel as "r,g,b".
pixel_at() {
    import -window root "$E2E_DIR/pixel.png" 2>/dev/null
    convert "$E2E_DIR/pixel.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}

# Fails unless the program printed nothing on stderr.
expect_quiet_stderr() {
    if [ -s "$E2E_DIR/kleevo.err" ]; then
        sed 's/^/    stderr: /' "$E2E_DIR/kleevo.err" >&2
        fail "the program printed on stderr"
    fi
}

expect_eq() {
    [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}
