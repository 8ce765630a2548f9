#!/usr/bin/env bash
# The installer and the uninstaller meet a Kleevo that runs: silently, both refuse with exit
# code 3 and leave the program and every one of its files as they were; once the program has
# been closed, the install replaces every file and the uninstall removes them. The installer asks
# for no administrator. The uninstaller removes the folder also when its own file in it is still
# in use for a moment.
#
#   tests/support/with-xsession.sh tests/wine-e2e/install_over_running.sh
#
# Environment: KLEEVO_SETUP (the installer), KLEEVO_KEEPALIVE (wine_keepalive.exe of the same
# build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/win32/wine-session.sh
source "$here/../win32/wine-session.sh"
# shellcheck source=tests/support/wait.sh
source "$here/../support/wait.sh"

unset WINEPATH
setup=${KLEEVO_SETUP:?the installer kleevo-setup.exe}
[ -f "$setup" ] || { echo "no installer at $setup (scripts/build-windows.sh makes it)" >&2; exit 1; }
[ -n "${DISPLAY-}" ] || { echo "no X display: run this through tests/support/with-xsession.sh" >&2; exit 1; }

# shellcheck source=tests/wine-e2e/checks.sh
source "$here/checks.sh"

kleevo_pid=
holder_pid=
cleanup() {
    local pid
    for pid in $kleevo_pid $holder_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    wine_session_stop
}
trap cleanup EXIT
wine_session_start "${KLEEVO_KEEPALIVE:?wine_keepalive.exe}" 96 || die "no Wine session"
work=$WINE_SESSION_DIR
folder=$WINEPREFIX/drive_c/Kleevo
folder_win='C:\Kleevo'

note_shown() {
    [ -n "$(xdotool search --onlyvisible --name '^Kleevo$' 2>/dev/null)" ]
}

# Every file of the installed folder with its contents' hash and its time of change.
folder_state() {
    (cd "$folder" && find . -type f -printf '%p %T@ ' -exec sha256sum {} \; | sort)
}

# Runs the installer or the uninstaller silently (/S first: /D= and _?= must come last); prints
# its exit code.
silently() {
    local status=0
    timeout 120 wine "$1" /S "${@:2}" </dev/null >>"$work/setup.log" 2>&1 || status=$?
    echo "$status"
}

# Windows asks for an administrator before a program starts only when its manifest wants more
# than the rights of whoever starts it: an install for the current user never asks.
check "the installer runs with the rights of whoever starts it" \
    grep -qa 'requestedExecutionLevel level="asInvoker"' "$setup"

status=$(silently "$setup" /CurrentUser '/D=C:\Kleevo')
[ "$status" = 0 ] || die "the first install exited $status"
[ -f "$folder/kleevo.exe" ] || die "the first install put no kleevo.exe into $folder_win"

wine "$folder_win\\kleevo.exe" </dev/null >"$work/kleevo.out" 2>"$work/kleevo.err" &
kleevo_pid=$!
# The program takes its mark before it makes any window.
wait_for "the note of kleevo.exe" -- note_shown || die "kleevo.exe showed no note"
before=$(folder_state)

status=$(silently "$setup" /CurrentUser '/D=C:\Kleevo')
check "a silent install over the running program exits 3 (it exited $status)" test "$status" = 3
check "and changes none of its files" test "$(folder_state)" = "$before"
# Started by itself, the uninstaller runs from a copy and returns at once; _?= runs it in place,
# and its exit code is the uninstall's.
status=$(silently "$folder_win\\Uninstall.exe" "_?=$folder_win")
check "a silent uninstall while it runs exits 3 (it exited $status)" test "$status" = 3
check "and removes none of its files" test "$(folder_state)" = "$before"
check "the program still runs" kill -0 "$kleevo_pid"

kill "$kleevo_pid"
wait "$kleevo_pid" 2>/dev/null || true
kleevo_pid=
# Every file spoilt: only a file the install writes anew comes back whole. The installer keeps
# the files' times, so those cannot tell.
(cd "$folder" && find . -type f -exec sh -c 'printf spoilt > "$1"' _ {} \;)
status=$(silently "$setup" /CurrentUser '/D=C:\Kleevo')
check "once the program is closed, the install succeeds (it exited $status)" test "$status" = 0
hashes() { cut -d' ' -f1,3 <<<"$1"; }
check "and replaces every file" test "$(hashes "$(folder_state)")" = "$(hashes "$before")"
status=$(silently "$folder_win\\Uninstall.exe" "_?=$folder_win")
check "the uninstall succeeds (it exited $status)" test "$status" = 0
check "and removes the program" test ! -e "$folder/kleevo.exe"

# Started by itself, the uninstaller runs from a copy, and the Uninstall.exe that started it may
# still be ending when the copy comes to delete it (a busy machine): the system keeps the file of
# a running program. A second uninstaller open at its first page, in place, holds that file the
# same way until it is closed, a moment after the copy has removed everything else.
status=$(silently "$setup" /CurrentUser '/D=C:\Kleevo')
[ "$status" = 0 ] || die "the third install exited $status"
wine "$folder_win\\Uninstall.exe" "_?=$folder_win" </dev/null >>"$work/setup.log" 2>&1 &
holder_pid=$!
uninstaller_shown() { [ -n "$(xdotool search --onlyvisible --name '^Kleevo Uninstall' 2>/dev/null)" ]; }
wait_for "the uninstaller's first page" -- uninstaller_shown || die "the uninstaller showed no page"
status=$(silently "$folder_win\\Uninstall.exe")
[ "$status" = 0 ] || die "the uninstaller started by itself exited $status"
only_uninstaller_left() { [ "$(ls -A "$folder")" = Uninstall.exe ]; }
wait_for "every file but Uninstall.exe to go" -- only_uninstaller_left ||
    die "the uninstaller left more than its own file: $(ls -A "$folder" | tr '\n' ' ')"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null || true
holder_pid=
check "the uninstaller removes the folder once its own file is free" \
    wait_for "the program's folder to go" -- test ! -e "$folder"

checks_passed
echo "ok"
