#!/usr/bin/env bash
# A third client flips the target between minimized and normal every millisecond: the note hides
# and shows along as fast as the toolkit can, ends shown with its target, and prints nothing (the
# toolkit warns when a window is shown again before it has taken in the last hide).
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-state-flips-failure.png}

start_tool_window "Flipping Window" 300x200+100+100
start_note
attach_to "Flipping Window"
for round in 1 2 3 4 5 6; do
    "$KLEEVO_X11_STATE_FLIPS" "$TOOL_WINDOW" 400 1000 || fail "round $round: the flips did not run"
    # The flips end on "normal"; on a loaded machine the target has been seen to read minimized
    # still afterwards, and the note rightly follows what the target's state says: written once
    # more, until it reads normal.
    reads_normal() {
        minimized "$TOOL_WINDOW" || return 0
        "$KLEEVO_X11_STATE_FLIPS" "$TOOL_WINDOW" 0 1000
        return 1
    }
    wait_for "the target to read normal" -- reads_normal || fail "round $round: the target still reads minimized"
    # (A sanitizer build takes a few seconds to work through the flood.)
    wait_for "the note to be shown" -- viewable "$NOTE" || fail "round $round: the note is not shown after the flips, its window shown"
done
holds 1 "the program running, its note shown" -- viewable "$NOTE" ||
    fail "the note hid after the flips, or the program ended"
kill -0 "$KLEEVO_PID" || fail "the program ended"
expect_quiet_stderr
echo "ok"
