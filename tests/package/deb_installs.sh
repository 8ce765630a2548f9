#!/usr/bin/env bash
# Builds the .deb, installs it with apt, starts the installed program on a
# private X session, checks that its note appears, and removes the package:
# system-wide, so two runs on one machine take turns (a lock in /tmp), and
# apt's own lock is waited for.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/package}")
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

exec 9>"${TMPDIR:-/tmp}/kleevo-deb-test.lock"
flock -w 1200 9 || { echo "another run held the package test's lock for 20 minutes" >&2; exit 1; }
if dpkg-query -W -f='${Status}' kleevo 2>/dev/null | grep -q "install ok installed"; then
    echo "kleevo is already installed here; not touching it" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLEEVO_TESTS=OFF -DKLEEVO_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/kleevo_*.deb)

apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
remove() { "${apt[@]}" remove -y -qq kleevo >/dev/null 2>&1 || true; }
trap remove EXIT
"${apt[@]}" install -y -qq --no-install-recommends "$deb" \
    >"$build/apt.log" 2>&1 || { cat "$build/apt.log" >&2; exit 1; }

for f in /usr/bin/kleevo /usr/share/applications/kleevo.desktop \
    /usr/share/icons/hicolor/32x32/apps/kleevo.png; do
    [ -e "$f" ] || { echo "FAIL: the package did not install $f" >&2; exit 1; }
done

KLEEVO=/usr/bin/kleevo "$root/tests/support/with-xsession.sh" "$root/tests/e2e/note_appears.sh" >/dev/null
echo "ok: $(basename "$deb") installs, starts and shows its note"
