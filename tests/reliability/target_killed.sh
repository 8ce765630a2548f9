#!/usr/bin/env bash
# The target is killed outright while the note follows it: the note lets it go at once and stays
# where it was, visible and on top, and nothing is printed. The X server gives the killed
# window's id to the next program's first window: the note does not follow that window.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-target-killed-failure.png}

start_tool_window "Doomed Window" 300x200+100+100
doomed=$TOOL_WINDOW
start_note
attach_to "Doomed Window"
read -r nx ny < <(corner_of "$NOTE")
wait_for "the note in the top band" -- above "$NOTE" || fail "the attached note is not on top"

kill -KILL "$TOOL_PID"
wait "$TOOL_PID" 2>/dev/null
wait_for "the killed window to go" -- gone "$doomed" || fail "the killed window stayed"
# Shown where it was, through ten ticks against the missing window.
shown_in_place() { viewable "$NOTE" && at "$NOTE" "$nx" "$ny"; }
holds 1 "the note shown at $nx $ny" -- shown_in_place ||
    fail "the note is $(viewable "$NOTE" && echo shown || echo hidden) at $(corner_of "$NOTE") since its target was killed, was shown at $nx $ny"
above "$NOTE" || fail "the note left the top band"

# The same program started again gets the same client slot from the server, and with it the
# same first window id.
start_tool_window "Unrelated Window" 300x200+600+400
[ "$TOOL_WINDOW" = "$doomed" ] || fail "the server gave the new window id $TOOL_WINDOW, not the old $doomed: nothing to test"
holds 1 "the note at $nx $ny" -- at "$NOTE" "$nx" "$ny" ||
    fail "the note jumped onto the window that took its old target's id: $(corner_of "$NOTE")"
read -r ux uy < <(corner_of "$TOOL_WINDOW")
xdotool windowmove "$TOOL_WINDOW" 700 450
moved_from() { [ "$(corner_of "$TOOL_WINDOW")" != "$ux $uy" ]; }
wait_for "the new window to move" -- moved_from || fail "the window that took the old id did not move"
holds 1 "the note at $nx $ny" -- at "$NOTE" "$nx" "$ny" ||
    fail "the note followed the window that took its old target's id: $(corner_of "$NOTE")"
xdotool windowminimize "$TOOL_WINDOW"
wait_for "the new window minimized" -- minimized "$TOOL_WINDOW" || fail "the window that took the old id was not minimized"
holds 1 "the note shown" -- viewable "$NOTE" ||
    fail "the note hid with the window that took its old target's id"
kill -0 "$KLEEVO_PID" || fail "the program ended"
expect_quiet_stderr
echo "ok"
