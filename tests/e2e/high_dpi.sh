#!/usr/bin/env bash
# At the session's dpi (XSESSION_DPI, published as Xft.dpi) the note keeps its
# size in inches, its pixel art scales with it and stays sharp, and the offset rule holds in the
# screen's own pixels: a target moved by (10, 20) pixels moves the note by as much.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
dpi=${XSESSION_DPI:-96}
scaled() { echo $(((($1) * dpi + 48) / 96)); }

start_term "Dpi Term" 60 60 50x15
term=$TERM_WINDOW

start_note
note=$NOTE
read -r nx ny nw nh < <(geometry_of "$note")
# 3675 x 2085 twips is 2.55 x 1.45 inches at any dpi.
[ $((nw - $(scaled 245))) -ge -1 ] && [ $((nw - $(scaled 245))) -le 1 ] &&
    [ $((nh - $(scaled 139))) -ge -1 ] && [ $((nh - $(scaled 139))) -le 1 ] ||
    fail "note is ${nw}x$nh at $dpi dpi, expected about $(scaled 245)x$(scaled 139)"

# The strip and the buttons are drawn from their palette alone at every ratio (192 dpi: 2, and
# 144 dpi: 1.5, where picture pixels are one and two screen pixels wide by turns): no blended
# colours from smooth scaling (the thin frame around the note is left out).
import -window root "$E2E_DIR/shot.png"
m=$(scaled 1)
colours=$(convert "$E2E_DIR/shot.png" -crop "$((nw - 3 * m))x$(scaled 10)+$((nx + m))+$((ny + m))" \
    -unique-colors -depth 8 txt:- | grep -o '^[0-9]*,0: ([0-9,]*)' | sed 's/.*(//; s/)//' | tr '\n' ' ')
# A picture of anything but the painted note would hold none of the strip's yellow.
[[ " $colours" == *" 255,255,0 "* ]] || fail "the title strip shows no yellow at $dpi dpi (all: $colours)"
[[ " $colours" == *" 51,51,51 "* ]] || fail "the title strip shows no dark lettering at $dpi dpi (all: $colours)"
for c in $colours; do
    case "$c" in
    255,255,0 | 0,0,0 | 51,51,51 | 102,102,102 | 153,153,153 | 204,204,204) ;;
    *) fail "the title strip holds a blended colour $c at $dpi dpi (all: $colours)" ;;
    esac
done

# The star and the cross scale with the note: their dark frames and symbols span the two 10-pixel
# buttons and the 3-pixel gap, 23 picture pixels, at every dpi.
span=$(convert "$E2E_DIR/shot.png" -crop "$(scaled 40)x$(scaled 11)+$((nx + nw - $(scaled 40)))+$ny" \
    +repage -depth 8 txt:- | awk 'NR > 1 { split($2, c, /[(),]/); split($1, p, /[,:]/)
        if (c[2] < 100 && c[2] == c[3] && c[3] == c[4]) { if (min == "" || p[1] < min) min = p[1]
        if (p[1] > max) max = p[1] } } END { print (min == "" ? 0 : max - min + 1) }')
[ "$span" -ge $(($(scaled 23) - 2)) ] && [ "$span" -le $(($(scaled 23) + 2)) ] ||
    fail "the star and the cross span $span pixels at $dpi dpi, expected about $(scaled 23)"

# Attach through the dialog.
xdotool mousemove $((nx + $(scaled 217))) $((ny + $(scaled 5))) click 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" || fail "the star opened no dialog"
dialog=$(window_named "Kleevo Note Configuration")
wait_for "the dialog to be shown" -- viewable "$dialog" || fail "the dialog is not shown"
read -r dx dy _ _ < <(geometry_of "$dialog")
xdotool mousemove $((dx + $(scaled 150))) $((dy + $(scaled 12))) click 1 key ctrl+a type "Dpi Term "
xdotool mousemove $((dx + $(scaled 247))) $((dy + $(scaled 125))) click 1
wait_for "the dialog to close" -- hidden "$dialog" || fail "Apply did not close the dialog"
wait_for "the note to be shown" -- viewable "$note" || fail "the note is not shown"
read -r nx ny _ _ < <(geometry_of "$note")
read -r tx ty _ _ < <(geometry_of "$term")

# xdotool places the frame's corner; the frame lies around the terminal by its extents.
read -r left _ top _ < <(xprop -id "$term" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
xdotool windowmove "$term" $((tx - left + 10)) $((ty - top + 20))
moved_from() { [ "$(corner_of "$term")" != "$tx $ty" ]; }
wait_for "the terminal to move" -- moved_from ||
    fail "xterm did not move"
read -r tx2 ty2 _ _ < <(geometry_of "$term")
expect_eq "$((tx2 - tx)),$((ty2 - ty))" "10,20" "the terminal's move"
wait_for "the note to follow" -- at "$note" $((nx + tx2 - tx)) $((ny + ty2 - ty)) ||
    fail "target moved by ($((tx2 - tx)), $((ty2 - ty))) but the note is at $(geometry_of "$note"), was at $nx $ny"
expect_quiet_stderr
echo "ok at $dpi dpi: note ${nw}x$nh, moved with the target by ($((tx2 - tx)), $((ty2 - ty)))"
