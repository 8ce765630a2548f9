#!/usr/bin/env bash
# The Windows program as a user gets it: kleevo-setup.exe installed silently into a fresh Wine
# prefix, the installed kleevo.exe stuck to notepad and driven only by the pointer and keyboard,
# checked from outside (X window geometry, stacking, screenshots), then uninstalled.
#
#   tests/support/with-xsession.sh tests/wine-e2e/installed_program.sh
#
# Environment: KLEEVO_SETUP (the installer), KLEEVO_KEEPALIVE (wine_keepalive.exe of the same
# build), KLEEVO_DPI (the prefix's dots per inch, default 96), KLEEVO_E2E_SHOT (if set, where to
# save a screenshot of the note attached to notepad, after notepad moved), KLEEVO_E2E_ARTIFACTS (if set, a folder that receives
# the screenshots and logs).
# shellcheck disable=SC2016 # the conditions given to eval and sh -c are evaluated there
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/win32/wine-session.sh
source "$here/../win32/wine-session.sh"

# The installed program must find everything it needs in its own folder, nothing on a path.
unset WINEPATH
setup=${KLEEVO_SETUP:?the installer kleevo-setup.exe}
dpi=${KLEEVO_DPI:-96}
[ -f "$setup" ] || { echo "no installer at $setup (scripts/build-windows.sh makes it)" >&2; exit 1; }
[ -n "${DISPLAY-}" ] || { echo "no X display: run this through tests/support/with-xsession.sh" >&2; exit 1; }

# The host scripts' library: wait_for and holds, the window and pixel helpers, fail. Its stderr
# file is where the program's stderr goes here too.
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
set -euo pipefail

# shellcheck source=tests/wine-e2e/checks.sh
source "$here/checks.sh"

kleevo_pid=
cleanup() {
    if [ -n "${KLEEVO_E2E_ARTIFACTS-}" ] && [ -n "${WINE_SESSION_DIR-}" ]; then
        mkdir -p "$KLEEVO_E2E_ARTIFACTS"
        cp "$WINE_SESSION_DIR"/*.png "$WINE_SESSION_DIR"/*.log "$E2E_DIR"/kleevo.* \
            "$KLEEVO_E2E_ARTIFACTS/" 2>/dev/null || true
    fi
    wine_session_stop
    e2e_cleanup
}
trap cleanup EXIT
wine_session_start "${KLEEVO_KEEPALIVE:?wine_keepalive.exe}" "$dpi" || die "no Wine session"
work=$WINE_SESSION_DIR
drive_c=$WINEPREFIX/drive_c

# Sets X, Y, W, H to an X window's position on the screen and size.
read_geometry() {
    read -r X Y W H < <(geometry_of "$1")
    [ -n "$H" ]
}

screenshot() {
    import -window root "$1"
}

# Number of pixels in region WxH+X+Y of image $1 whose colour is in the awk condition $3 (on r,g,b).
pixels() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- |
        awk "NR > 1 { split(\$2, c, /[(),]/); r = c[2]; g = c[3]; b = c[4]; if ($3) n++ } END { print n + 0 }"
}

# Twips to screen pixels at the prefix's dpi.
px() {
    echo $(((($1) * dpi + 720) / 1440))
}

# Takes a screenshot into $1 and crops the window at X, Y, W, H out of it into $2; succeeds when
# the crop is the same as the one before (in $2 already): the window has stopped painting.
still_picture() {
    local before=
    [ -f "$2" ] && before=$(sha256sum <"$2")
    screenshot "$1" && convert "$1" -crop "${W}x${H}+${X}+${Y}" +repage "$2" &&
        [ "$(sha256sum <"$2")" = "$before" ]
}

# Whether the note at X, Y, W, H is painted on the screen and done painting: its yellow fills the
# middle of it, in two screenshots alike. Leaves the picture in $work/start.png, the note's part
# in $work/note.png.
note_painted() {
    still_picture "$work/start.png" "$work/note.png" &&
        [ "$(pixels "$work/note.png" "$((W / 2))x$((H / 3))+$((W / 4))+$((H / 2))" \
            'r == 255 && g == 255 && b == 0')" -gt $((W * H / 8)) ]
}

# Whether the window at X, Y, W, H shows more than black: painted at all. Leaves the picture in
# $1.
shows_more_than_black() {
    local black
    screenshot "$1" || return 1
    black=$(pixels "$1" "${W}x${H}+${X}+${Y}" 'r < 8 && g < 8 && b < 8')
    [ "$black" -lt $((W * H / 2)) ]
}

# The X windows that are viewable and that the window manager does not manage: Wine's drop-down
# lists and menus.
unmanaged_windows() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        viewable "$id" && echo "$id"
    done
}
unmanaged_count_above() { [ "$(unmanaged_windows | wc -l)" -gt "$1" ]; }
unmanaged_count_is() { [ "$(unmanaged_windows | wc -l)" -eq "$1" ]; }

# --- Install ---------------------------------------------------------------------------------
if [ "$dpi" = 96 ]; then
    # For every user (the prefix's user is an administrator): into Program Files.
    timeout 120 wine "$setup" /S /AllUsers </dev/null >"$work/setup.log" 2>&1 || die "the installer failed"
    folder=$drive_c/Program\ Files/Kleevo
    folder_win='C:\Program Files\Kleevo'
    menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kleevo.lnk
else
    timeout 120 wine "$setup" /S /CurrentUser '/D=C:\Kleevo' </dev/null >"$work/setup.log" 2>&1 ||
        die "the installer failed"
    folder=$drive_c/Kleevo
    folder_win='C:\Kleevo'
    menu=$(find "$drive_c/users" -path '*Start Menu/Programs/Kleevo.lnk' -print -quit)
fi
check "the installer puts kleevo.exe, its DLLs and plugins into $folder_win" \
    test -f "$folder/kleevo.exe" -a -f "$folder/Qt6Widgets.dll" -a -f "$folder/platforms/qwindows.dll" \
    -a -f "$folder/styles/qwindowsvistastyle.dll" -a -f "$folder/Uninstall.exe"
check "the installer adds a Start-menu entry" test -n "$menu" -a -f "$menu"
check "the Start-menu entry carries the program's icon" grep -qa 'kleevo.exe' "$menu"

# --- The target: notepad, away from the middle of the screen --------------------------------
wine notepad </dev/null >/dev/null 2>&1 &
wait_for "notepad" -- window_named "Untitled - Notepad" || die "notepad did not show"
notepad=$(window_named "Untitled - Notepad")
wait_for "notepad to be shown" -- viewable "$notepad" || die "notepad is not shown"
xdotool windowmove "$notepad" 40 40
xdotool windowsize "$notepad" 400 300
notepad_placed() { read_geometry "$notepad" && [ "$W $H" = "400 300" ] && [ "$X" -ge 40 ] && [ "$Y" -ge 40 ]; }
wait_for "notepad at 40,40 and 400x300" -- notepad_placed ||
    die "notepad is at $(geometry_of "$notepad"), not moved to 40,40 and sized 400x300"

# --- The note appears ------------------------------------------------------------------------
wine "$folder_win\\kleevo.exe" </dev/null >"$E2E_DIR/kleevo.out" 2>"$E2E_DIR/kleevo.err" &
kleevo_pid=$!
launched=$EPOCHREALTIME
wait_for "the note's window" -- window_named Kleevo || die "the note did not show"
note=$(window_named Kleevo)
mapped=$EPOCHREALTIME
wait_for "the note to be shown" -- viewable "$note" || die "the note is not shown"
read_geometry "$note"
# Every check of the picture below would fail on a window not painted yet, and one would pass on
# black: the picture is taken once the note's yellow is on the screen and stays the same.
wait_for "the note's first paint" -- note_painted || die "the note is not painted: see $work/start.png"
painted=$EPOCHREALTIME
# Also into the artifacts (first-paint.log), where a passing run leaves its figures.
echo "note: window $(((${mapped/./} - ${launched/./}) / 1000)) ms after the launch, painted $(((${painted/./} - ${mapped/./}) / 1000)) ms after that" |
    tee "$work/first-paint.log"
read_geometry "$note"
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
# The note's client area is 3675 x 2085 twips: 2.55 x 1.45 inches at any dpi.
want_w=$((3675 * dpi / 1440))
want_h=$((2085 * dpi / 1440))
echo "note: ${W}x${H}+${X}+${Y} at $dpi dpi (wanted about ${want_w}x${want_h})"
check "the note is 3675 x 2085 twips: ${want_w}x${want_h} pixels at $dpi dpi" \
    test $((W - want_w)) -ge 0 -a $((W - want_w)) -le 1 -a $((H - want_h)) -ge 0 -a $((H - want_h)) -le 1
check "the note is centred on the screen" \
    test $(((sw - W) / 2 - X)) -ge -1 -a $(((sw - W) / 2 - X)) -le 1 \
    -a $(((sh - H) / 2 - Y)) -ge -1 -a $(((sh - H) / 2 - Y)) -le 1

check "the note is yellow" test "$(pixels "$work/note.png" "$((W / 2))x$((H / 3))+$((W / 4))+$((H / 2))" \
    'r == 255 && g == 255 && b == 0')" -gt $((W * H / 8))
strip=$(px 165)
check "the title strip shows its dark grey lettering" \
    test "$(pixels "$work/note.png" "$((W / 3))x${strip}+0+0" 'r == 51 && g == 51 && b == 51')" -gt 20
check "the star and cross show, black on light grey" \
    test "$(pixels "$work/note.png" "$(px 600)x${strip}+$((W - $(px 600)))+0" 'r < 40 && g < 40 && b < 40')" -gt 10 \
    -a "$(pixels "$work/note.png" "$(px 600)x${strip}+$((W - $(px 600)))+0" 'r == 204 && g == 204 && b == 204')" -gt 10
check "the grip shows in the corner" \
    test "$(pixels "$work/note.png" "$(px 300)x$(px 300)+$((W - $(px 300)))+$((H - $(px 300)))" \
        '(r == 153 || r == 102) && r == g && g == b')" -gt 3
# Text as dark as the X11 build draws it: there the first line has about 370 pixels darker than
# (110,110,0), and text drawn thin and grey has a few dozen. Text, not a dark box: most of the
# line stays yellow.
text_box="$((W - 10))x$(px 400)+5+$(px 195)"
text_dark=$(pixels "$work/note.png" "$text_box" 'r < 110 && g < 110')
text_yellow=$(pixels "$work/note.png" "$text_box" 'r == 255 && g == 255 && b == 0')
check "the note's text is drawn dark on yellow ($text_dark pixels darker than (110,110,0), $text_yellow yellow)" \
    test "$text_dark" -gt $((200 * dpi * dpi / 9216)) -a "$text_yellow" -gt "$text_dark"

# The star and the cross: the left and right halves of the 390-twip picture at the top right.
image1_left=$(px $((W * 1440 / dpi - 390 - 100)))
# Their frames and symbols, dark grey, span the two 10-pixel buttons and the 3-pixel gap between
# them: 23 pixels at 96 dpi and half as many again at 144, where the device pixel ratio is 1.5
# (the pictures scale with the note).
buttons_span=$(convert "$work/note.png" -crop "$(px 390)x$(px 165)+${image1_left}+0" +repage \
    -depth 8 txt:- | awk 'NR > 1 { split($2, c, /[(),]/); split($1, p, /[,:]/)
        if (c[2] < 100 && c[2] == c[3] && c[3] == c[4]) { if (min == "" || p[1] < min) min = p[1]
        if (p[1] > max) max = p[1] } } END { print (min == "" ? 0 : max - min + 1) }')
want_span=$((23 * dpi / 96))
check "the star and the cross span $buttons_span pixels (about $want_span at $dpi dpi)" \
    test "$buttons_span" -ge $((want_span - 2)) -a "$buttons_span" -le $((want_span + 2))
star_x=$((image1_left + $(px 97)))
cross_x=$((image1_left + $(px 292)))
button_y=$(px 80)

# --- The star opens the dialog above the note -----------------------------------------------
xdotool mousemove --window "$note" "$star_x" "$button_y" click 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" || die "the star did not open the dialog"
dialog=$(window_named "Kleevo Note Configuration")
wait_for "the dialog to be shown" -- viewable "$dialog" || die "the dialog is not shown"
check "the dialog opens above the note" wait_for "the dialog above the note" -- stacked_above "$dialog" "$note"
read_geometry "$dialog"
echo "dialog: ${W}x${H}+${X}+${Y}"
wait_for "the dialog painted" -- shows_more_than_black "$work/dialog.png" || die "the dialog is not painted: see $work/dialog.png"
# Wine draws the dialog's frame and caption inside its X window: where its client area starts.
frame=$(((W - $(px 4470)) / 2))
caption=$((H - $(px 2145) - frame))
click_dialog() {
    xdotool mousemove --window "$dialog" $((frame + $(px "$1"))) $((caption + $(px "$2"))) click 1
}

# --- The chooser lists notepad's window; choosing it and Apply attach the note --------------
# The chooser's drop-down arrow at the right end of its box (1440, 30, 2970, 345 twips).
lists=$(unmanaged_windows | wc -l)
click_dialog $((1440 + 2970 - 120)) $((30 + 170))
wait_for "the chooser's list to open" -- unmanaged_count_above "$lists" || die "the chooser's list did not open"
# The open list finds an entry by its first letters as they are typed; Return takes it. Only an
# entry of the list can be chosen so: the edit field itself would need the whole title.
xdotool type --delay 60 "Untitled"
xdotool key Return
wait_for "the chooser's list to close" -- unmanaged_count_is "$lists" || die "Return did not close the chooser's list"
click_dialog $((3075 + 637)) $((1710 + 172))
check "Apply closes the dialog" wait_for "the dialog to close" -- hidden "$dialog"
read_geometry "$note"
NX=$X NY=$Y
# The status line: "hWnd: Not Sticky" before, "hWnd: " and the handle after. Its first letters
# stay as they were; the rest changes.
status_top=$((H - $(px 300)))
status_h=$(px 195)
prefix_w=$(px 330)
crop() { convert "$1" -crop "$2" +repage -depth 8 rgb:- | sha256sum; }
status_box="$(px 900)x${status_h}+$((X + $(px 450)))+$((Y + status_top))"
status_changed() {
    screenshot "$work/attached.png" && [ "$(crop "$work/start.png" "$status_box")" != "$(crop "$work/attached.png" "$status_box")" ]
}
check "the status line now shows the handle instead of \"Not Sticky\"" \
    wait_for "the status line to change" -- status_changed
check "the status line still begins with \"hWnd:\"" test \
    "$(crop "$work/start.png" "${prefix_w}x${status_h}+$((X + $(px 30)))+$((Y + status_top))")" = \
    "$(crop "$work/attached.png" "${prefix_w}x${status_h}+$((X + $(px 30)))+$((Y + status_top))")"

# --- Moving notepad moves the note by as many pixels ----------------------------------------
read_geometry "$notepad"
xdotool windowmove "$notepad" $((X + 60)) $((Y + 45))
note_moved() { read_geometry "$note" && [ "$X" -eq $((NX + 60)) ] && [ "$Y" -eq $((NY + 45)) ]; }
check "moving notepad by (60, 45) moves the note by (60, 45)" wait_for "the note to follow" -- note_moved
read_geometry "$note"
echo "note after the move: +$X+$Y (was +$NX+$NY)"
screenshot "$work/moved.png"
[ -z "${KLEEVO_E2E_SHOT-}" ] || cp "$work/moved.png" "$KLEEVO_E2E_SHOT"

# --- Minimizing notepad hides the note, restoring it shows the note -------------------------
xdotool windowminimize "$notepad"
check "minimizing notepad hides the note" wait_for "the note to hide" -- hidden "$note"
xdotool windowactivate "$notepad" 2>/dev/null || xdotool windowmap "$notepad"
check "restoring notepad shows the note" wait_for "the note to be shown" -- viewable "$note"

# --- Another Wine window activated over the note stays below it -----------------------------
wine winemine </dev/null >/dev/null 2>&1 &
wait_for "winemine" -- window_named "WineMine" || die "winemine did not show"
mine=$(window_named "WineMine")
wait_for "winemine to be shown" -- viewable "$mine" || die "winemine is not shown"
read_geometry "$note"
xdotool windowmove "$mine" "$X" "$Y"
xdotool windowactivate "$mine" 2>/dev/null || true
wait_for "winemine active" -- active "$mine" || echo "winemine did not take the focus" >&2
# Raised by its activation, winemine is put back below the note by the next follow tick, and
# stays there.
note_over_mine() { stacked_above "$note" "$mine"; }
check "a window activated over the note stays below it" \
    eval 'wait_for "the note above winemine" -- note_over_mine && holds 1 "the note above winemine" -- note_over_mine'

# --- Opened while the note is attached, the dialog stays above it through the follow ticks ---
read_geometry "$note"
xdotool mousemove --window "$note" "$star_x" "$button_y" click 1
wait_for "the dialog again" -- window_named "Kleevo Note Configuration" || die "the star did not open the dialog again"
dialog_over_note() { stacked_above "$dialog" "$note"; }
check "opened again while attached, the dialog stays above the note" \
    eval 'wait_for "the dialog above the note" -- dialog_over_note && holds 1.5 "the dialog above the note" -- dialog_over_note'
screenshot "$work/dialog-attached.png"
# Apply again with the same choice: attached as before, the dialog closes.
click_dialog $((3075 + 637)) $((1710 + 172))
check "Apply closes the dialog again" wait_for "the dialog to close" -- hidden "$dialog"

# --- The cross ends the program --------------------------------------------------------------
xdotool mousemove --window "$note" "$cross_x" "$button_y" click 1
check "the cross ends the program" wait_for "the program to end" -- ended "$kleevo_pid"
check "the note is gone" wait_for "the note to go" -- sh -c '[ -z "$(xdotool search --onlyvisible --name "^Kleevo\$" 2>/dev/null)" ]'
wait "$kleevo_pid" 2>/dev/null || true
check "the program printed nothing on stderr" test ! -s "$E2E_DIR/kleevo.err"
[ -s "$E2E_DIR/kleevo.err" ] && sed 's/^/    stderr: /' "$E2E_DIR/kleevo.err" >&2

# --- A close request ends the program too -------------------------------------------------------
# taskkill without /F sends WM_CLOSE to the program's windows, as a session's end or a task list's
# "End task" does: the program ends as by the cross, with status 0, leaving nothing behind.
wine "$folder_win\\kleevo.exe" </dev/null >"$E2E_DIR/kleevo.out" 2>"$E2E_DIR/kleevo.err" &
kleevo_pid=$!
wait_for "the note's window" -- window_named Kleevo || die "the note did not show again"
wait_for "the note to be shown" -- viewable "$(window_named Kleevo)" || die "the note is not shown again"
timeout 30 wine taskkill /IM kleevo.exe </dev/null >"$work/taskkill.log" 2>&1
check "WM_CLOSE ends the program" wait_for "the program to end" -- ended "$kleevo_pid"
close_status=0
wait "$kleevo_pid" 2>/dev/null || close_status=$?
check "the program ends with status 0 after WM_CLOSE (got $close_status)" test "$close_status" -eq 0
check "the program printed nothing on stderr after WM_CLOSE" test ! -s "$E2E_DIR/kleevo.err"

# --- The uninstaller removes it ---------------------------------------------------------------
timeout 60 wine "$folder_win\\Uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
    die "the uninstaller failed"
# It copies itself away and runs from there, so the files go a moment later.
uninstalled=$EPOCHREALTIME
if wait_for "the program's folder to go" -- test ! -e "$folder"; then
    gone=$EPOCHREALTIME
    echo "ok: the uninstaller removes the program's folder ($(((${gone/./} - ${uninstalled/./}) / 1000)) ms after it returned)"
else
    echo "FAILED: the uninstaller removes the program's folder; still there:" >&2
    find "$folder" -printf '    %P\n' >&2 || true
    failures=$((failures + 1))
fi
check "the uninstaller removes the Start-menu entry" test ! -e "$menu"

checks_passed
echo "all checks passed at $dpi dpi"
