#!/usr/bin/env bash
# Installs the Debian packages that building ("run") or testing ("test") needs,
# only those missing, through sudo when not root.
set -euo pipefail

run_packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev libxcb-ewmh-dev
    libxcb-icccm4-dev fonts-comic-neue qt6-wayland)
# The end-to-end tests run under the window managers users run: openbox, Xfce's xfwm4 (which
# takes its settings over a session bus), the tiling i3, KDE's kwin_x11 and GNOME's mutter; and
# on the tiling Wayland compositor sway. One of them drives the program through the
# accessibility bus alone (at-spi2-core, and the system Python's pyatspi), one on a headless KWin
# Wayland session (kwin-wayland).
test_packages=(libgtest-dev libbenchmark-dev xvfb openbox xfwm4 dbus-daemon i3-wm kwin-x11 mutter
    sway xdotool wmctrl x11-utils x11-xserver-utils imagemagick xterm hyperfine dpkg-dev weston
    g++-mingw-w64-x86-64 wine wine64 qt6-base-dev-tools ninja-build nsis clang-14 libclang-rt-14-dev
    at-spi2-core python3-pyatspi kwin-wayland)

case "${1:-run}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade) may hold the lock for a while.
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
