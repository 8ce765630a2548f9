#!/usr/bin/env bash
# The note on a tiling Wayland compositor with no X display: sway, headless. The unattached note
# floats at its own size without a title bar of the compositor's, instead of being tiled over
# the whole workspace. sway refuses to run as root, so when the test runs as root, sway and the
# program run as the unprivileged user nobody.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/wait.sh
source "$here/../support/wait.sh"

fail() {
    echo "FAIL: $*" >&2
    [ -s "$dir/kleevo.err" ] && sed 's/^/    stderr: /' "$dir/kleevo.err" >&2
    exit 1
}
for tool in sway swaymsg python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/kleevo-sway.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        { kill "$pid" && wait "$pid"; } 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT

as=()
program=$KLEEVO
if [ "$(id -u)" = 0 ]; then
    as=(runuser -u nobody --)
    chmod 755 "$dir"
    # A copy that the user can run wherever the build lies.
    program=$dir/kleevo
    cp "$KLEEVO" "$program" && chmod 755 "$program" || fail "cannot copy the program"
fi
mkdir -m 700 "$dir/runtime"
[ ${#as[@]} -eq 0 ] || chown nobody "$dir/runtime"
printf '%s\n' "output HEADLESS-1 resolution 1280x800" >"$dir/config"
session=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime"
    XDG_CONFIG_HOME="$dir" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1)

"${as[@]}" "${session[@]}" sway -c "$dir/config" </dev/null >"$dir/sway.log" 2>&1 &
pids+=($!)
socket() { compgen -G "$dir/runtime/sway-ipc.*.sock" >/dev/null && [ -S "$dir/runtime/wayland-1" ]; }
wait_for "sway's sockets" -- socket || fail "sway did not start: $(tail -n 3 "$dir/sway.log")"
ipc=$(compgen -G "$dir/runtime/sway-ipc.*.sock")

"${as[@]}" "${session[@]}" WAYLAND_DISPLAY=wayland-1 "$program" </dev/null >/dev/null 2>"$dir/kleevo.err" &
pids+=($!)

# "type width height border focused" of the note's container in sway's tree.
note() {
    "${as[@]}" env SWAYSOCK="$ipc" swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "Kleevo":
        r = node["rect"]
        print(node["type"], r["width"], r["height"], node["border"], node["focused"])
        return True
    return any(walk(c) for c in node.get("nodes", []) + node.get("floating_nodes", []))
sys.exit(0 if walk(json.load(sys.stdin)) else 1)'
}
floating() { [[ $(note) == floating_con* ]]; }
wait_for "the note floating" -- floating || fail "the note is not floating: $(note)"
# The note draws its own frame: sway takes that from the decoration the toolkit asks for, which
# may come a moment after the window floats (until then sway's own border stands).
own_frame() { read -r _ _ _ border _ < <(note) && [ "$border" = csd ]; }
wait_for "sway to leave the note's frame to the note" -- own_frame ||
    fail "sway draws a $(note | cut -d' ' -f4) border around the note"
read -r _ width height border focused < <(note)
# The note's own size at 96 dpi, far from the workspace's 1280 by 775.
[ "$width" -lt 400 ] && [ "$height" -lt 300 ] || fail "the note is $width x $height, not its own size"
same() { [ "$(note)" = "floating_con $width $height $border $focused" ]; }
holds 1 "the note floating at $width x $height" -- same || fail "the note changed to: $(note)"
[ ! -s "$dir/kleevo.err" ] || fail "the program printed on stderr"
# sway gives every new window the keyboard focus, and xdg-shell lets no window decline it.
echo "SKIP the note takes no focus: sway focuses every new window (focused: $focused)"
echo "ok: floating, $width x $height, border $border"
