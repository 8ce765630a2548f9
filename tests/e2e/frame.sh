#!/usr/bin/env bash
# The note's thin frame at the session's scale (QT_SCALE_FACTOR: 1, 1.5 or 2): its band is three
# logical pixels in whole device pixels (3, 5 and 6), every device row and column of it resizes
# the note and the first one inside it does not, and its outline lies on the window's very edge
# (1, 1 and 2 device pixels thick), the rest of the band in the note's colour. The note cannot be
# made narrower or lower than its strip, star and cross.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
scale=${QT_SCALE_FACTOR:-1}
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-frame-$scale-failure.png}
band=$(awk -v s="$scale" 'BEGIN {print int(3 * s + 0.5)}')
line=$(awk -v s="$scale" 'BEGIN {print (int(s) > 1 ? int(s) : 1)}')
yellow=255,255,0

start_note
wait_for "the note painted" -- painted "$NOTE" || fail "the note is not painted"

# The strip's lettering and the buttons' frames, in dark grey (51) among the strip's rows: how
# many of their pixels screenshot $1 shows of the note at $2 $3 $4.
strip_rows=$(awk -v s="$scale" 'BEGIN {print 11 * (int(s) > 1 ? int(s) : 1)}')
dark_in_strip() {
    convert "$1" -crop "$4x$strip_rows+$2+$(($3 + band))" +repage -fill white +opaque 'rgb(51,51,51)' \
        -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}

# The colours across the band from each edge, at its middle: the outline, then the note's colour.
# One screenshot for all of them.
read -r x y w h < <(geometry_of "$NOTE")
shot=$E2E_DIR/frame.png
import -window root "$shot"
[ -z "${KLEEVO_FRAME_SHOTS-}" ] || convert "$shot" -crop "${w}x$h+$x+$y" +repage "$KLEEVO_FRAME_SHOTS/start-$scale.png"
dark_at_start=$(dark_in_strip "$shot" "$x" "$y" "$w")
colour() { convert "$shot" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
outline=$(colour "$x" $((y + h / 2)))
[ "$outline" != "$yellow" ] || fail "no outline at the left edge"
for ((d = 0; d < band; d++)); do
    expected=$yellow
    [ "$d" -ge "$line" ] || expected=$outline
    for edge in left right top bottom; do
        case $edge in
        left) px=$((x + d)) py=$((y + h / 2)) ;;
        right) px=$((x + w - 1 - d)) py=$((y + h / 2)) ;;
        top) px=$((x + w / 3)) py=$((y + d)) ;;
        bottom) px=$((x + w / 3)) py=$((y + h - 1 - d)) ;;
        esac
        got=$(colour "$px" "$py")
        [ "$got" = "$expected" ] ||
            fail "device pixel $d from the $edge edge at $scale x is $got, expected $expected (the outline $line pixels, the band $band)"
    done
done
echo "at $scale x: outline $outline, $line device pixels on the edge; band $band"

# Presses on the device pixel d from an edge and drags it 8 pixels outwards; sets PX PY.
press_and_pull() {
    local edge=$1 d=$2 dx=0 dy=0
    read -r x y w h < <(geometry_of "$NOTE")
    case $edge in
    left) PX=$((x + d)) PY=$((y + h / 2)) dx=-8 ;;
    right) PX=$((x + w - 1 - d)) PY=$((y + h / 2)) dx=8 ;;
    top) PX=$((x + w / 3)) PY=$((y + d)) dy=-8 ;;
    bottom) PX=$((x + w / 3)) PY=$((y + h - 1 - d)) dy=8 ;;
    esac
    xdotool mousemove "$PX" "$PY" mousedown 1
    xdotool mousemove $((PX + dx / 2)) $((PY + dy / 2))
    xdotool mousemove $((PX + dx)) $((PY + dy)) mouseup 1
}
grown_at() {
    local nx ny nw nh
    read -r nx ny nw nh < <(geometry_of "$NOTE")
    case $1 in
    left) [ "$nw" -gt "$w" ] && [ "$nx" -lt "$x" ] ;;
    right) [ "$nw" -gt "$w" ] && [ "$nx" = "$x" ] ;;
    top) [ "$nh" -gt "$h" ] && [ "$ny" -lt "$y" ] ;;
    bottom) [ "$nh" -gt "$h" ] && [ "$ny" = "$y" ] ;;
    esac
}
same_size() { [ "$(geometry_of "$NOTE" | cut -d' ' -f3,4)" = "$w $h" ]; }

for edge in left right top bottom; do
    for ((d = 0; d < band; d++)); do
        press_and_pull "$edge" "$d"
        wait_for "the $edge edge to resize the note" -- grown_at "$edge" ||
            fail "device pixel $d from the $edge edge ($PX, $PY) did not resize the note at $scale x: $x $y $w $h, now $(geometry_of "$NOTE")"
    done
    # The first device pixel inside the band is the client area's: at the top the strip drags.
    press_and_pull "$edge" "$band"
    holds 0.3 "the note's size" -- same_size ||
        fail "device pixel $band from the $edge edge ($PX, $PY) resized the note at $scale x: $x $y $w $h, now $(geometry_of "$NOTE")"
    if [ "$edge" = top ]; then
        # Within a pixel: the strip follows the pointer in whole logical pixels.
        wait_for "the strip to drag the note" -- within_a_pixel "$NOTE" "$x" $((y - 8)) ||
            fail "device pixel $band from the top ($PX, $PY) did not drag the note: $(geometry_of "$NOTE")"
    fi
done
echo "at $scale x: every device pixel of the band resizes, the next one does not"

# Shrunk as far as it goes by its bottom-right corner: the strip's lettering, the star and the
# cross stay whole, and the star still opens the dialog.
read -r x y w h < <(geometry_of "$NOTE")
xdotool mousemove $((x + w - 1)) $((y + h - 1)) mousedown 1
xdotool mousemove $((x + w / 2)) $((y + h / 2)) mousemove "$x" "$y" mouseup 1
wait_for "the note at its smallest" -- sh -c "[ \"\$(xwininfo -id $NOTE | awk '/Width:/ {print \$2}')\" -lt $((w / 2)) ]" ||
    fail "the note did not shrink: $(geometry_of "$NOTE")"
read -r x y w h < <(geometry_of "$NOTE")
minimum_width=$(awk -v s="$scale" 'BEGIN {print int(93 * s)}')
minimum_height=$(awk -v s="$scale" 'BEGIN {print int(31 * s)}')
[ "$w" -ge "$minimum_width" ] && [ "$h" -ge "$minimum_height" ] ||
    fail "the note shrank to ${w}x$h at $scale x, under ${minimum_width}x$minimum_height"
import -window root "$E2E_DIR/smallest.png"
[ -z "${KLEEVO_FRAME_SHOTS-}" ] || convert "$E2E_DIR/smallest.png" -crop "${w}x$h+$x+$y" +repage "$KLEEVO_FRAME_SHOTS/smallest-$scale.png"
dark=$(dark_in_strip "$E2E_DIR/smallest.png" "$x" "$y" "$w")
expect_eq "$dark" "$dark_at_start" "dark pixels of the lettering and the buttons at ${w}x$h, against the start"
# The star: the left one of the two buttons drawn in the middle of their box, whose right edge
# lies 100 twips inside the note's.
picture=$(awk -v s="$scale" 'BEGIN {print (int(s) > 1 ? int(s) : 1)}')
xdotool mousemove $((x + w - $(awk -v s="$scale" 'BEGIN {print int(16.67 * s)}') - 8 * picture)) \
    $((y + band + 5 * picture)) click 1
wait_for "the dialog" -- window_named "Kleevo Note Configuration" || fail "the star of the smallest note opened no dialog"
echo "at $scale x: the smallest note is ${w}x$h and its star opens the dialog"
xdotool mousemove $((x + w - $(awk -v s="$scale" 'BEGIN {print int(16.67 * s)}') + 5 * picture)) \
    $((y + band + 5 * picture)) click 1
wait_for "the program to end" -- ended "$KLEEVO_PID" || fail "the cross of the smallest note did not end the program"
status=0
wait "$KLEEVO_PID" || status=$?
expect_eq "$status" 0 "exit status after the cross"
expect_quiet_stderr
echo "ok"
