#!/usr/bin/env bash
# Any X client may send any event to any window (SendEvent) and name in it whatever it likes.
# What others send the note, its dialog and its target neither ends the attachment nor the
# program, nor moves the note, nor puts a line on stderr. Run under with-xsession.sh;
# KLEEVO_X11_FORGE names the hostile client. The argument is what it sends:
#   destroy    a made-up end of the live target (to its frame, as a window manager hears of its
#              children's ends), and of the note's own window
#   sizes      made-up reports that the note and the dialog are one pixel large
#   flood      100,000 made-up moves a second of the target, with a real one among them
#   messages   client messages the toolkit knows nothing of (1,000 WM_PROTOCOLS naming an unknown
#              protocol, and made-up drags, pings and the like) to the note and to the dialog, and
#              requests for its selections from a window that does not exist
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
[ -x "${KLEEVO_X11_FORGE-}" ] || fail "KLEEVO_X11_FORGE must name kleevo-x11-forge"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-forged-events-failure.png}

start_note
start_term "Forged Term" 100 100
attach_to "Forged Term"
read -r nx ny < <(corner_of "$NOTE")
read -r tx ty < <(corner_of "$TERM_WINDOW")
dx=$((nx - tx)) dy=$((ny - ty))

case "${1-}" in
destroy)
    "$KLEEVO_X11_FORGE" destroy "$TERM_WINDOW" >/dev/null || fail "could not send the made-up end"
    # Sent to the program alone (the toolkit's connection made the window): ending the program
    # for it would let any client end it.
    "$KLEEVO_X11_FORGE" destroy "$NOTE" --to-creator >/dev/null || fail "could not send the note's made-up end"
    # Still attached: the note follows the target and hides with it.
    move_client_to "$TERM_WINDOW" 320 260 || fail "the target did not move"
    wait_for "the note at its offset" -- at "$NOTE" $((320 + dx)) $((260 + dy)) ||
        fail "the note stopped following after a made-up end: at $(corner_of "$NOTE"), expected $((320 + dx)) $((260 + dy))"
    xdotool windowminimize "$TERM_WINDOW"
    expect_hidden "$NOTE" "the note of a minimized target"
    wmctrl -i -a "$TERM_WINDOW"
    expect_shown "$NOTE" "the note of a restored target"
    # The window manager places the note it maps again where it likes, and the next tick puts it
    # back at its offset.
    wait_for "the note back at its offset" -- at "$NOTE" $((320 + dx)) $((260 + dy)) ||
        fail "the note of the restored target is at $(corner_of "$NOTE"), not at its offset"
    ;;
messages)
    "$KLEEVO_X11_FORGE" protocols "$NOTE" 1000 >/dev/null || fail "could not send the messages"
    "$KLEEVO_X11_FORGE" messages "$NOTE" 1200 >/dev/null || fail "could not send the messages"
    open_dialog
    "$KLEEVO_X11_FORGE" protocols "$DIALOG" 1000 >/dev/null || fail "could not send the messages"
    "$KLEEVO_X11_FORGE" messages "$DIALOG" 1200 >/dev/null || fail "could not send the messages"
    # Requests for the program's selections, the dialog's text copied to one of them.
    xdotool mousemove $((DX + 150)) $((DY + 45)) click 1 key ctrl+a ctrl+c
    owner=$(xdotool search --pid "$KLEEVO_PID" --name "^Qt Selection Owner" 2>/dev/null | head -n 1)
    [ -n "$owner" ] || fail "the program owns no selection window"
    "$KLEEVO_X11_FORGE" selections "$owner" 1000 >/dev/null || fail "could not send the requests"
    # Every message has reached the program once a round trip of its own has come back: the
    # dialog's list, retaken at a new activation, has asked the server after them.
    xdotool windowactivate --sync "$TERM_WINDOW" 2>/dev/null
    xdotool windowactivate --sync "$DIALOG" 2>/dev/null
    choose_program "Forged Term "
    press_apply
    wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply did not close the dialog"
    at "$NOTE" "$nx" "$ny" || fail "the note moved to $(corner_of "$NOTE"), was at $nx $ny"
    ;;
sizes)
    # Made-up reports of the note's and the dialog's geometry (one pixel large, far away): the
    # toolkit would lay the windows out for that size, their buttons out of reach.
    "$KLEEVO_X11_FORGE" configure "$NOTE" 1000 0.2 >/dev/null || fail "could not send the reports"
    open_dialog
    "$KLEEVO_X11_FORGE" configure "$DIALOG" 1000 0.2 >/dev/null || fail "could not send the reports"
    choose_program "Forged Term "
    press_apply
    wait_for "the dialog to close" -- hidden "$DIALOG" || fail "Apply was out of reach after made-up sizes of the dialog"
    move_client_to "$TERM_WINDOW" 320 260 || fail "the target did not move"
    wait_for "the note at its offset" -- at "$NOTE" $((320 + dx)) $((260 + dy)) ||
        fail "the note did not follow: at $(corner_of "$NOTE"), expected $((320 + dx)) $((260 + dy))"
    ;;
flood)
    # 100,000 made-up moves a second of the target and its frame, and a real move in the middle.
    "$KLEEVO_X11_FORGE" configure "$TERM_WINDOW" 100000 2 >/dev/null &
    flood=$!
    E2E_PIDS+=("$flood")
    move_client_to "$TERM_WINDOW" 320 260 || fail "the target did not move"
    wait_for "the note at its offset" -- at "$NOTE" $((320 + dx)) $((260 + dy)) ||
        fail "the note did not follow through the flood: at $(corner_of "$NOTE"), expected $((320 + dx)) $((260 + dy))"
    wait "$flood" || fail "the flood failed"
    at "$NOTE" $((320 + dx)) $((260 + dy)) || fail "the flood moved the note to $(corner_of "$NOTE")"
    ;;
*) fail "usage: ${0##*/} destroy|messages|sizes|flood" ;;
esac

kill -0 "$KLEEVO_PID" || fail "the program ended"
press_cross_and_expect_clean_end "after the made-up events"
echo "ok"
