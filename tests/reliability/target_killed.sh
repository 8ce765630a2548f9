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
wait_until 3 above "$NOTE" || fail "the attached note is not on top"

kill -KILL "$TOOL_PID"
wait "$TOOL_PID" 2>/dev/null
wait_until 5 sh -c "! xwininfo -id $doomed" || fail "the killed window stayed"
for _ in 1 2 3; do
    sleep 0.3 # a few ticks against the missing window
    viewable "$NOTE" || fail "the note hid when its target was killed"
    at "$NOTE" "$nx" "$ny" || fail "the note moved to $(corner_of "$NOTE"), was at $nx $ny"
done
above "$NOTE" || fail "the note left the top band"

# The same program started again gets the same client slot from the server, and with it the
# same first window id.
start_tool_window "Unrelated Window" 300x200+600+400
[ "$TOOL_WINDOW" = "$doomed" ] || fail "the server gave the new window id $TOOL_WINDOW, not the old $doomed: nothing to test"
sleep 0.5
at "$NOTE" "$nx" "$ny" || fail "the note jumped onto the window that took its old target's id: $(corner_of "$NOTE")"
xdotool windowmove "$TOOL_WINDOW" 700 450
sleep 0.5
at "$NOTE" "$nx" "$ny" || fail "the note followed the window that took its old target's id: $(corner_of "$NOTE")"
xdotool windowminimize "$TOOL_WINDOW"
sleep 0.5
viewable "$NOTE" || fail "the note hid with the window that took its old target's id"
kill -0 "$KLEEVO_PID" || fail "the program ended"
expect_quiet_stderr
echo "ok"
