#!/usr/bin/env bash
# Soak: the real program attached to an xterm that moves every half second and is minimized for
# two seconds in every ten, on a private X session with openbox, for the given time. Samples
# the program's resident memory every five seconds and prints the samples and a summary; exits
# non-zero if the program printed anything, stopped following, or ended.
#
#   bench/reliability/soak.sh [seconds (600)] [kleevo binary (build/test/kleevo)]
#
# Memory is judged from the sample at one minute on (or a quarter of the run, if shorter), after
# the caches of the first attach have settled.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
duration=${1:-600}
export KLEEVO=${2:-${KLEEVO:-$root/build/test/kleevo}}
[ -x "$KLEEVO" ] || { echo "soak: no program at $KLEEVO (build first, or pass its path)" >&2; exit 2; }

source "$root/tests/support/kleevo.sh"
source "$root/tests/support/xsession.sh"
xsession_start || exit 1
# The program and the terminal go first, then the session they run on.
trap 'e2e_cleanup; xsession_stop' EXIT

start_term "Soak Term" 100 100
start_note
attach_to "Soak Term"
read -r nx ny < <(corner_of "$NOTE")
read -r tx ty < <(corner_of "$TERM_WINDOW")

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$KLEEVO_PID/status" 2>/dev/null; }
samples=$E2E_DIR/rss.txt
: >"$samples"
start=$SECONDS
next_sample=0
step=0
echo "soak: ${duration}s against $KLEEVO on $DISPLAY"
while ((SECONDS - start < duration)); do
    kill -0 "$KLEEVO_PID" 2>/dev/null || fail "the program ended after $((SECONDS - start)) s"
    elapsed=$((SECONDS - start))
    if ((elapsed >= next_sample)); then
        echo "$elapsed $(rss)" | tee -a "$samples"
        next_sample=$((next_sample + 5))
    fi
    step=$((step + 1))
    if ((step % 20 == 16)); then
        xdotool windowminimize "$TERM_WINDOW"
    elif ((step % 20 == 0)); then
        wmctrl -i -a "$TERM_WINDOW"
    else
        # A walk around a 400 x 300 rectangle, so the note moves on both axes.
        xdotool windowmove "$TERM_WINDOW" $((100 + (step * 37) % 400)) $((100 + (step * 23) % 300))
    fi
    sleep 0.5
done

# Still following: one last move, and the note keeps its offset.
wmctrl -i -a "$TERM_WINDOW"
move_client_to "$TERM_WINDOW" 300 200 || fail "the terminal did not move at the end"
wait_until 3 at "$NOTE" $((nx + 300 - tx)) $((ny + 200 - ty)) ||
    fail "the note stopped following: at $(corner_of "$NOTE"), expected $((nx + 300 - tx)) $((ny + 200 - ty))"
echo "$((SECONDS - start)) $(rss)" >>"$samples"

settle=$((duration / 4 < 60 ? duration / 4 : 60))
awk -v settle="$settle" '
    $1 >= settle && !seen { first = $2; seen = 1 }
    $1 >= settle { last = $2; if ($2 > max) max = $2; if (min == "" || $2 < min) min = $2 }
    END { printf "soak: resident KiB from %d s on: first %d, last %d, min %d, max %d, growth %d\n",
                 settle, first, last, min, max, last - first }' "$samples"
expect_quiet_stderr
echo "soak: nothing on stderr; the note still follows"
