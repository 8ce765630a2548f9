"""Prints run-all.sh's table from the results it left in a folder, and puts it in a page.

    python3 bench/perf/table.py RESULTS_DIR SOAK_SECONDS [PAGE]
    python3 bench/perf/table.py --snapshot RESULTS_DIR WINDOW_COUNT...

PAGE (docs/performance.md) gets the table between its two table markers; the rest of the page,
the method, is written by hand.
"""

import json
import os
import platform
import statistics
import subprocess
import sys

snapshot_only = sys.argv[1] == "--snapshot"
if snapshot_only:
    out, counts = sys.argv[2], [int(c) for c in sys.argv[3:]]
    soak, page = 0.0, None
else:
    out, soak = sys.argv[1], float(sys.argv[2])
    counts = [50, 500, 2000]
    page = sys.argv[3] if len(sys.argv) > 3 else None


def path(name):
    return os.path.join(out, name)


def numbers(name, column=0):
    with open(path(name)) as f:
        return [float(line.split()[column]) for line in f if line.strip()]


def spread(values, digits=1):
    med = statistics.median(values)
    return f"{med:.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})", med


def bench(name, run_name):
    with open(path(name)) as f:
        data = json.load(f)
    return [b for b in data["benchmarks"]
            if b.get("run_type") == "iteration" and b["run_name"] == run_name]


def median_of(runs, key):
    return statistics.median(b[key] for b in runs)


rows = []


def row(what, figure, goal, met):
    rows.append((what, figure, goal, "met" if met else "NOT MET"))


# Window-list snapshot beside wmctrl -lG.
trips = {}
for count in counts:
    snap = bench(f"snapshot.{count}.json", f"BM_Snapshot/{count}/real_time")
    s_text, s_med = spread([b["real_time"] for b in snap], 2)
    trips[count] = median_of(snap, "round_trips")
    with open(path(f"wmctrl.{count}.json")) as f:
        w = [t * 1000 for t in json.load(f)["results"][0]["times"]]
    w_text, w_med = spread(w, 1)
    listed = int(snap[0]["windows"])
    ratio = w_med / s_med
    goal = "1/8 of wmctrl -lG" if count == 500 else "round trips constant in N"
    met = ratio >= 8 if count == 500 else True
    row(f"snapshot, {listed} windows",
        f"{s_text} ms, {trips[count]:.0f} round trips; wmctrl -lG {w_text} ms; wmctrl/snapshot {ratio:.1f}x",
        goal, met)
constant = len(set(trips.values())) == 1
rows[:] = [r if r[2] != "round trips constant in N" else r[:3] + ("met" if constant else "NOT MET",)
           for r in rows]

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")),
           platform.processor())


def version(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=10).stdout.split("\n")[0]
    except OSError:
        return "?"


def table(footer):
    lines = ["| what | figure (median, min-max) | goal | |", "| --- | --- | --- | --- |"]
    lines += [f"| {what} | {figure} | {goal} | {met} |" for what, figure, goal, met in rows]
    lines.append("")
    lines += footer
    return "\n".join(lines) + "\n"


machine = (f"Machine: {cpu}, {os.cpu_count()} CPUs, Linux {platform.release()}; "
           f"Xvfb 1280x800 at 96 dpi with {version(['openbox', '--version']) or 'openbox'}.")

if snapshot_only:
    # The follow tick's own read and the chooser's, on the first desktop.
    for name, what in (("BM_PlacementRead", "placement read"), ("BM_TitleRead", "title read")):
        with open(path(f"snapshot.{counts[0]}.json")) as f:
            r = [b for b in json.load(f)["benchmarks"]
                 if b.get("run_type") == "iteration" and b["run_name"].startswith(name + "/")]
        if r:
            text, _ = spread([b["real_time"] for b in r], 1)
            row(f"{what}, {counts[0]} windows",
                f"{text} us, {median_of(r, 'round_trips'):.0f} round trip(s)", "(for reference)", True)
    print()
    print(table([machine, "wmctrl -lG is timed as a command (process start and connection included)"
                 " and lists at most 1,024 windows; the snapshot is timed in process on an open"
                 " connection."]), end="")
    sys.exit(0)

# The dialog, 500 windows.
bare = bench("dialog.json", "BM_BareShow/iterations:5/manual_time")
bare_text, _ = spread([b["real_time"] for b in bare], 1)
for arg, label in ((0, "first open"), (1, "reopen")):
    runs = bench("dialog.json", f"BM_DialogOpen/{arg}/iterations:5/manual_time")
    total_text, _ = spread([b["real_time"] for b in runs], 1)
    beyond_text, beyond = spread([b["beyond_snapshot_ms"] for b in runs], 1)
    snap_text, _ = spread([b["snapshot_ms"] for b in runs], 1)
    row(f"dialog, {label}, {int(runs[0]['entries']) - 1} windows",
        f"star to shown and filled {total_text} ms; snapshot alone {snap_text} ms; beyond {beyond_text} ms"
        f" (an empty window of that kind alone takes {bare_text} ms to go up)",
        "beyond the snapshot < 16 ms", beyond < 16)

# One follow tick.
idle = bench("tick.json", "BM_FollowTickIdle/real_time")
idle_text, _ = spread([b["real_time"] for b in idle], 0)
row("follow tick, idle target (real X11)",
    f"{idle_text} us; {median_of(idle, 'round_trips'):.2f} round trips, {median_of(idle, 'moves'):.2f} writes,"
    f" {median_of(idle, 'paints'):.2f} paints a tick",
    "<= 1 round trip, no write, no repaint",
    median_of(idle, "round_trips") <= 1 and median_of(idle, "moves") == 0 and median_of(idle, "paints") == 0)
moved = bench("tick.json", "BM_FollowTickMoved/iterations:200/manual_time")
moved_text, _ = spread([b["real_time"] for b in moved], 0)
row("follow tick, target moved (real X11)",
    f"{moved_text} us; {median_of(moved, 'round_trips'):.2f} round trips, {median_of(moved, 'moves'):.2f} writes,"
    f" {median_of(moved, 'paints'):.2f} paints a tick", "(for reference)", True)
fake = bench("tick.json", "BM_FollowTickFake/real_time")
row("follow tick, idle target (fake desktop)",
    f"{median_of(fake, 'placements'):.0f} placement read, {median_of(fake, 'topmosts'):.0f} raise,"
    f" {median_of(fake, 'moves'):.0f} moves a tick", "no write", median_of(fake, "moves") == 0)

# Follow lag.
lag = numbers("lag", 0)
since = numbers("lag", 1)
lag_text, lag_med = spread(lag, 1)
since_text, _ = spread(since, 1)
row(f"follow lag, {len(lag)} moves",
    f"target seen moved to note seen moved {lag_text} ms (median, min-max); from xdotool's start {since_text} ms",
    "median <= 15 ms, worst <= 40 ms", lag_med <= 15 and max(lag) <= 40)

# Idle cost.
with open(path("idle.total")) as f:
    total_ticks, clock = (float(v) for v in f.read().split())  # run time and its units a second
windows = [t / clock / 10 * 100 for t in numbers("idle")]
percent = total_ticks / clock / 60 * 100
row("idle cost attached to an idle xterm, 60 s",
    f"{percent:.3f} % of one core ({total_ticks / clock * 1000:.0f} ms CPU); 10 s windows {min(windows):.3f}-{max(windows):.3f} %",
    "<= 0.2 %", percent <= 0.2)

# Start-up.
k_text, k_med = spread(numbers("start.kleevo"), 1)
b_text, b_med = spread(numbers("start.bare"), 1)
row("start to note viewable",
    f"note {k_text} ms; bare Qt tool window {b_text} ms; ratio {k_med / b_med:.2f}",
    "<= 1.3 x the bare window", k_med / b_med <= 1.3)

# Memory.
start_kib = numbers("rss.start")[0]
end_kib = numbers("rss.end")[0]
samples = numbers("rss.samples")
soaked = numbers("soak.seconds")[0]
retries = len(numbers("soak.retries"))
with open(path("soak.cpu")) as f:
    soak_ticks, clock = (float(v) for v in f.read().split())
bare_kib = numbers("rss.bare")[0]
row("resident memory 5 s after start",
    f"{start_kib / 1024:.2f} MiB (a bare Qt tool window, 5 s after its start: {bare_kib / 1024:.2f} MiB)",
    "<= 32 MiB", start_kib / 1024 <= 32)
growth = end_kib - start_kib
row(f"resident memory after {soaked:.0f} s attached, 1,000 list refreshes on 500 windows",
    f"{end_kib / 1024:.2f} MiB (samples {min(samples) / 1024:.2f}-{max(samples) / 1024:.2f}); "
    f"{growth / 1024:+.1f} MiB since 5 s; {soak_ticks / clock:.1f} s of CPU spent on the refreshes"
    + (f"; Apply pressed twice in {retries} rounds" if retries else ""),
    "<= 32 MiB, no growth beyond noise",
    end_kib / 1024 <= 32 and max(samples[len(samples) // 2:] + [end_kib]) - min(samples) < 1024)

# Stalls with a 1 MB text.
stalls = {}
with open(path("stall")) as f:
    for line in f:
        kind, phase, ms = line.split()
        stalls.setdefault((kind, phase), []).append(float(ms))
labels = {
    "lines": "80-column lines",
    "paragraph": "one paragraph, refused",
    "blob": "one line without a space, refused",
    "longest": "the longest lines and words the box takes",
}
for kind, label in labels.items():
    parts = []
    worst = 0.0
    for phase in ("paste", "type", "apply", "drag", "resize", "idle"):
        values = stalls.get((kind, phase), [])
        if values:
            parts.append(f"{phase} {spread(values, 0)[0]}")
            if phase != "idle":
                worst = max(worst, max(values))
    row(f"1 MB note text ({label}): longest stall, ms", "; ".join(parts),
        "paste, type, apply, drag, resize: no stall > 100 ms", worst <= 100)

text = table([machine, f"Soak: {soaked:.0f} s (asked for {soak:.0f} s)."])
print()
print(text, end="")

if page:
    begin, end = "<!-- table: bench/perf/run-all.sh writes from here -->", "<!-- end of table -->"
    with open(page) as f:
        doc = f.read()
    if begin not in doc or end not in doc:
        sys.exit(f"table.py: {page} has no table markers")
    head, rest = doc.split(begin, 1)
    _, foot = rest.split(end, 1)
    with open(page, "w") as f:
        f.write(head + begin + "\n" + text + end + foot)
    print(f"Written to {page}.")
