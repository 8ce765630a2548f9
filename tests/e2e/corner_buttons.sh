#!/usr/bin/env bash
# The star and the cross take a press on every pixel they show, their corners and edge rows
# included, and the strip one on its top-left pixel: the frame that resizes the note takes none
# of them. At the session's dpi (XSESSION_DPI), where the pictures may be smaller than their
# boxes.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
dpi=${XSESSION_DPI:-96}

# Starts the note and moves it out of the middle of the screen, where the dialog comes up.
start_moved_note() {
    start_note
    drag_note -400 -250
    read -r NX NY NW NH < <(geometry_of "$NOTE")
}

# "left top right bottom" of the drawn star and cross, in root coordinates: the columns near the
# note's top right that hold the buttons' dark frame (grey 51), as two runs.
find_buttons() {
    local width=$((NW / 4)) height=$((NH / 6))
    import -window root "$E2E_DIR/shot.png"
    convert "$E2E_DIR/shot.png" -crop "${width}x$height+$((NX + NW - width))+$NY" +repage \
        txt:- | awk -v ox=$((NX + NW - width)) -v oy="$NY" \
        '/#333333/ { split($1, p, /[,:]/); print p[1] + ox, p[2] + oy }' | sort -n -k1,1 -k2,2 |
        awk '
        function flush() { if (run) print left, top, last, bottom }
        { x = $1; y = $2
          if (!run || x > last + 1) { flush(); run = 1; left = x; top = y; bottom = y }
          if (y < top) top = y
          if (y > bottom) bottom = y
          last = x }
        END { flush() }'
}

corners() { # left top right bottom
    echo "$1 $2"
    echo "$3 $2"
    echo "$1 $4"
    echo "$3 $4"
}

start_moved_note
buttons=$(find_buttons)
[ "$(wc -l <<<"$buttons")" = 2 ] || fail "expected the star and the cross at the top right, found: $buttons"
star=$(sed -n 1p <<<"$buttons")
cross=$(sed -n 2p <<<"$buttons")
echo "at $dpi dpi: star $star, cross $cross"
# Where the note was when the buttons were found: each note started anew lands about there.
BX=$NX BY=$NY

read -r star_left star_top star_right star_bottom <<<"$star"
read -r cross_left cross_top cross_right cross_bottom <<<"$cross"
while read -r x y; do
    read -r nx ny < <(corner_of "$NOTE")
    x=$((x + nx - BX)) y=$((y + ny - BY))
    xdotool mousemove "$x" "$y" click 1
    wait_for "the dialog" -- window_named "Kleevo Note Configuration" ||
        fail "a press on the star at $x,$y opened no dialog"
    read -r _ _ w h < <(geometry_of "$NOTE")
    expect_eq "$w $h" "$NW $NH" "the note after a press on the star at $x,$y"
    # A note started anew for the next press, as the dialog once open stays open.
    kill "$KLEEVO_PID"
    wait "$KLEEVO_PID" 2>/dev/null
    start_moved_note
done < <(corners "$star_left" "$star_top" "$star_right" "$star_bottom")

# The strip's top-left pixel, just inside the frame, drags the note.
inside=$(((3 * dpi + 95) / 96))
xdotool mousemove $((NX + inside)) $((NY + inside)) mousedown 1
drag_window_steps "$NOTE" $((NX + 20)) $((NY + 20)) "$inside" "$inside" ||
    fail "a press on the strip's top-left pixel did not drag the note: it is at $(geometry_of "$NOTE"), was at $NX $NY"
xdotool mouseup 1
# Within a pixel: at a fractional scale the drag moves by whole logical pixels.
dragged() {
    local x
    read -r x _ < <(corner_of "$NOTE")
    [ "$x" -ge $((NX + 19)) ] && [ "$x" -le $((NX + 21)) ]
}
wait_for "the note dragged by 20 pixels" -- dragged ||
    fail "a press on the strip's top-left pixel did not drag the note: it is at $(geometry_of "$NOTE"), was at $NX $NY"
read -r _ _ w h < <(geometry_of "$NOTE")
expect_eq "$w $h" "$NW $NH" "the note's size after the drag by the strip's corner"

while read -r x y; do
    read -r nx ny < <(corner_of "$NOTE")
    # The same pixel of the cross on a note started anew.
    xdotool mousemove $((x + nx - BX)) $((y + ny - BY)) click 1
    wait_for "the program to end" -- ended "$KLEEVO_PID" || fail "a press on the cross at $x,$y did not end the program"
    wait "$KLEEVO_PID" 2>/dev/null
    expect_quiet_stderr
    start_moved_note
done < <(corners "$cross_left" "$cross_top" "$cross_right" "$cross_bottom")
expect_quiet_stderr
echo "ok at $dpi dpi"
