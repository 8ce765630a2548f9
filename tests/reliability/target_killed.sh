#!/usr/bin/env bash
# The target is killed outright while the note follows it: the note stays where it was,
# visible and on top, the follow timer goes on (it puts the note back on top when that is
# taken away), and nothing is printed.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"

start_term "Doomed Term" 100 100
start_note
attach_to "Doomed Term"
read -r nx ny < <(corner_of "$NOTE")
wait_until 3 above "$NOTE" || fail "the attached note is not on top"

kill -KILL "$TERM_PID"
wait "$TERM_PID" 2>/dev/null
wait_until 5 sh -c "! xwininfo -id $TERM_WINDOW" || fail "the killed xterm's window stayed"

expect_put_back_on_top
for _ in 1 2 3; do
    sleep 0.3 # a few ticks against the missing window
    viewable "$NOTE" || fail "the note hid when its target was killed"
    at "$NOTE" "$nx" "$ny" || fail "the note moved to $(corner_of "$NOTE"), was at $nx $ny"
done
kill -0 "$KLEEVO_PID" || fail "the program ended"
expect_quiet_stderr
echo "ok"
