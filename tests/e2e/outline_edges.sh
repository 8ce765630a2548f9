#!/usr/bin/env bash
# The note's outline on the window's very edges at a fractional scale (QT_SCALE_FACTOR=1.5) when
# the window gains or loses one device pixel that the toolkit's own pixels do not show (209 and
# 208 rows are both 139 at 150 %): a window manager holding the note to its size steps after its
# first paint does that (KWin does). Run with no window manager, so that the resize is the window
# system's alone, one pixel at a time.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/kleevo.sh
source "$here/../support/kleevo.sh"
scale=${QT_SCALE_FACTOR:-1}
E2E_SHOT_ON_FAIL=${E2E_SHOT_ON_FAIL:-/tmp/kleevo-outline-$scale-failure.png}
yellow=255,255,0

start_note
read -r x y w h < <(geometry_of "$NOTE")
outline=$(pixel_at "$x" $((y + h / 2)))
[ "$outline" != "$yellow" ] || fail "no outline at the left edge"

# The outline on the bottom and right edges, and the note's colour on the row and column inside.
outlined() {
    read -r x y w h < <(geometry_of "$NOTE")
    [ "$w $h" = "$1 $2" ] &&
        [ "$(pixel_at $((x + w / 3)) $((y + h - 1)))" = "$outline" ] &&
        [ "$(pixel_at $((x + w - 1)) $((y + h / 2)))" = "$outline" ] &&
        [ "$(pixel_at $((x + w / 3)) $((y + h - 2)))" = "$yellow" ] &&
        [ "$(pixel_at $((x + w - 2)) $((y + h / 2)))" = "$yellow" ]
}
edges() {
    echo "$(geometry_of "$NOTE"); bottom rows $(pixel_at $((x + w / 3)) $((y + h - 2))) $(pixel_at $((x + w / 3)) $((y + h - 1))), right columns $(pixel_at $((x + w - 2)) $((y + h / 2))) $(pixel_at $((x + w - 1)) $((y + h / 2)))"
}
for size in "$((w - 1)) $((h - 1))" "$w $h"; do
    read -r sw sh <<<"$size"
    xdotool windowsize "$NOTE" "$sw" "$sh"
    wait_for "the outline on the edges of ${sw}x$sh" -- outlined "$sw" "$sh" ||
        fail "resized to ${sw}x$sh by one device pixel at $scale x, the outline is not on its edges: $(edges)"
done
expect_quiet_stderr
echo "ok: the outline on the edges of $((w - 1))x$((h - 1)) and ${w}x$h at $scale x"
