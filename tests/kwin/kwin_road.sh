#!/usr/bin/env bash
# The road of one attachment on a Wayland session of KWin with no X server but KWin's XWayland:
# the note, a native Wayland window, sticks to another native Wayland window through KWin, then
# to an X11 program on XWayland, lets it go when it closes, and is let go by the user. Driven
# through the accessibility bus (no X tool reaches a Wayland window), watched and moved through
# KWin's scripting. KLEEVO_WAYLAND_TARGET names the small target program.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
# shellcheck source=tests/support/atspi.sh
source "$here/../support/atspi.sh"
# shellcheck source=tests/support/kwin.sh
source "$here/../support/kwin.sh"
dialog_name="Kleevo Note Configuration"
target="Wayland Target"

atspi_start
kwin_start
"$KLEEVO_WAYLAND_TARGET" "$target" </dev/null >/dev/null 2>&1 &
E2E_PIDS+=($!)
wait_for "the target in KWin" -- kwin_shown "$target" || fail "the target window did not appear"

start_kleevo
wait_for "the note in KWin" -- kwin_shown Kleevo || fail "the note did not appear in KWin"
note_size=$(kwin_geometry Kleevo | cut -d' ' -f3,4)
wait_for "the target to keep the keyboard" -- kwin_has_keyboard "$target" ||
    fail "the note took the keyboard: $(kwin_active) has it"
wait_for "the Configure button on the bus" -- atspi find "push button" Configure || fail "no \"Configure\" button on the bus"
wait_for "the program's script in KWin" -- kwin_script_loaded "kleevo-$KLEEVO_PID" || fail "the program's script is not loaded in KWin"

# Attach by the target's title.
atspi press "push button" Configure || fail "\"Configure\" could not be pressed"
wait_for "the dialog on the bus" -- atspi find dialog "$dialog_name" || fail "\"Configure\" opened no dialog"
wait_for "the target in the chooser" -- atspi find "list item" "$target " || fail "the chooser does not list the target"
atspi set-text text "Stick to program" "$target " || fail "the chooser took no text"
atspi press "push button" Apply || fail "\"Apply\" could not be pressed"
wait_for "the dialog to close" -- atspi_absent dialog "$dialog_name" ||
    fail "Apply did not close the dialog"
description=$(atspi get frame Kleevo description)
case $description in
"hWnd: Not Sticky" | "") fail "the note says it is not attached: '$description'" ;;
esac
wait_for "the note kept above" -- kwin_above Kleevo || fail "the attached note is not kept above"
wait_for "the target to have the keyboard back" -- kwin_has_keyboard "$target" ||
    fail "after Apply $(kwin_active) has the keyboard, not the target"

# KWin moves the target by (60, 40): the note moves by as much.
read -r nx ny < <(kwin_corner_when_shown Kleevo)
read -r tx ty < <(kwin_corner_when_shown "$target")
kwin_move_by "$target" 60 40
wait_for "the target moved" -- kwin_at "$target" $((tx + 60)) $((ty + 40)) || fail "KWin did not move the target"
wait_for "the note at its place" -- kwin_at Kleevo $((nx + 60)) $((ny + 40)) ||
    fail "the note is at $(kwin_corner Kleevo), expected $((nx + 60)) $((ny + 40))"

# Minimized target, hidden note; restored, the note is back at its place.
kwin_minimize "$target" true
wait_for "the note to hide" -- kwin_gone Kleevo ||
    fail "the note stayed while its window is minimized"
kwin_minimize "$target" false
wait_for "the note at its place" -- kwin_at Kleevo $((nx + 60)) $((ny + 40)) ||
    fail "after the restore the note is at '$(kwin_corner Kleevo)', expected $((nx + 60)) $((ny + 40))"

# The target on another desktop: the note hides, and shows there with it.
kwin_add_desktop
kwin_desktop "$target" 2
wait_for "the note to hide" -- kwin_gone Kleevo || fail "the note stayed while its window is on another desktop"
kwin_switch 2
wait_for "the note at its place" -- kwin_at Kleevo $((nx + 60)) $((ny + 40)) ||
    fail "on the target's desktop the note is at '$(kwin_corner Kleevo)', expected $((nx + 60)) $((ny + 40)); KWin has:
$(kwin_list)"
kwin_desktop "$target" 1
kwin_switch 1
wait_for "the note back on the first desktop" -- kwin_at Kleevo $((nx + 60)) $((ny + 40)) ||
    fail "back on the first desktop the note is at '$(kwin_corner Kleevo)'; KWin has:
$(kwin_list)"

# An X11 program on KWin's XWayland: listed and followed the same way.
xterm_title="XWayland Term"
DISPLAY=$KWIN_X_DISPLAY xterm -T "$xterm_title" -geometry 40x10+700+400 </dev/null >/dev/null 2>&1 &
xterm_pid=$!
E2E_PIDS+=("$xterm_pid")
wait_for "the X11 program in KWin" -- kwin_shown "$xterm_title" || fail "the xterm did not appear in KWin"
atspi press "push button" Configure || fail "\"Configure\" could not be pressed again"
wait_for "the X11 program in the chooser" -- atspi find "list item" "$xterm_title " ||
    fail "the chooser does not list the xterm"
atspi set-text text "Stick to program" "$xterm_title " || fail "the chooser took no text"
atspi press "push button" Apply || fail "\"Apply\" could not be pressed"
wait_for "the dialog to close" -- atspi_absent dialog "$dialog_name" || fail "Apply did not close the dialog"
read -r nx ny < <(kwin_corner_when_shown Kleevo)
read -r tx ty < <(kwin_corner_when_shown "$xterm_title")
kwin_move_by "$xterm_title" -30 20
wait_for "the xterm moved" -- kwin_at "$xterm_title" $((tx - 30)) $((ty + 20)) || fail "KWin did not move the xterm"
wait_for "the note at its place" -- kwin_at Kleevo $((nx - 30)) $((ny + 20)) ||
    fail "the note is at $(kwin_corner Kleevo), expected $((nx - 30)) $((ny + 20)) beside the xterm"

nx=$((nx - 30))
ny=$((ny + 20))

expect_eq "$(kwin_geometry Kleevo | cut -d' ' -f3,4)" "$note_size" "the note's size after it followed"

# The xterm closes: the note lets it go and stays where it was, shown.
kill "$xterm_pid"
wait "$xterm_pid" 2>/dev/null
wait_for "the xterm to go" -- kwin_gone "$xterm_title" || fail "the xterm stayed in KWin"
holds 1 "the note shown at $nx $ny" -- kwin_at Kleevo "$nx" "$ny" ||
    fail "since its window closed the note is at '$(kwin_corner Kleevo)', was at $nx $ny"

# Let go: the note stays put while the window it followed moves.
atspi press "push button" Configure || fail "\"Configure\" could not be pressed a third time"
wait_for "the dialog on the bus" -- atspi find dialog "$dialog_name" || fail "\"Configure\" opened no dialog"
atspi set-text text "Stick to program" "## Not Sticky ##" || fail "the chooser took no text"
atspi press "push button" Apply || fail "\"Apply\" could not be pressed"
wait_for "the dialog to close" -- atspi_absent dialog "$dialog_name" || fail "Apply did not close the dialog"
expect_eq "$(atspi get frame Kleevo description)" "hWnd: Not Sticky" "the description of a note let go"
kwin_move_by "$target" 20 20
holds 1 "the note at $nx $ny" -- kwin_at Kleevo "$nx" "$ny" ||
    fail "the note let go moved with the window: it is at '$(kwin_corner Kleevo)', was at $nx $ny"

# Close ends the program with status 0, and the script leaves KWin with it.
atspi press "push button" Close || fail "\"Close\" could not be pressed"
wait_for "the program to end" -- ended "$KLEEVO_PID" || fail "\"Close\" did not end the program"
status=0
wait "$KLEEVO_PID" || status=$?
expect_eq "$status" 0 "exit status"
expect_quiet_stderr
kwin_script_loaded "kleevo-$KLEEVO_PID" && fail "the script stayed loaded after the program ended"

# A killed program's script unloads itself once the program's bus name is gone.
start_kleevo
wait_for "the program's script in KWin" -- kwin_script_loaded "kleevo-$KLEEVO_PID" || fail "the second program's script is not loaded"
wait_for "the note in KWin" -- kwin_shown Kleevo || fail "the second note did not appear in KWin"
kill -KILL "$KLEEVO_PID"
wait "$KLEEVO_PID" 2>/dev/null
wait_for "the killed program's script to unload" -- kwin_script_gone "kleevo-$KLEEVO_PID" ||
    fail "the killed program's script is still loaded in KWin"
echo "ok"
