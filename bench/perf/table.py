"""Prints run-all.sh's table from the results it left in a folder, and puts it in a page.

    python3 bench/perf/table.py RESULTS_DIR [PAGE]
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
    out = sys.argv[1]
    counts = []
    page = sys.argv[2] if len(sys.argv) > 2 else None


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
    """met: True or False against the goal, or a text of its own (a row for information)."""
    rows.append((what, figure, goal, met if isinstance(met, str) else "met" if met else "NOT MET"))


# Window-list snapshot beside wmctrl -lG (the --snapshot run).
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
constant = len(set(trips.values())) <= 1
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


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def lag_runs(name):
    """Per run, the note's and the mirror's lags (ms) of each round."""
    result = []
    r = 0
    while os.path.exists(path(f"lag.{name}.{r}")):
        with open(path(f"lag.{name}.{r}")) as f:
            pairs = [tuple(float(v) if v != "-" else None for v in line.split())
                     for line in f if line.strip()]
        result.append(pairs)
        r += 1
    return result


def lag_row(name, what, median_goal, p95_goal, info=False):
    runs = lag_runs(name)
    if not runs:
        return
    missed = [sum(1 for run in runs for p in run if p[i] is None) for i in (0, 1)]
    runs = [[p for p in run if None not in p] for run in runs]
    runs = [run for run in runs if run]
    note_meds = [statistics.median(p[0] for p in run) for run in runs]
    mirror_meds = [statistics.median(p[1] for p in run) for run in runs]
    ratios = [n / m for n, m in zip(note_meds, mirror_meds)]
    note_all = [p[0] for run in runs for p in run]
    mirror_all = [p[1] for run in runs for p in run]
    ratio = statistics.median(note_all) / statistics.median(mirror_all)
    ratio95 = p95(note_all) / p95(mirror_all)
    moves = len(note_all)
    met = ratio <= median_goal and (p95_goal is None or ratio95 <= p95_goal)
    goal = f"median <= {median_goal}x" + (f", p95 <= {p95_goal}x" if p95_goal else "") + " the mirror"
    if info:
        goal, met = "(for information)", "(for information)"
    row(what,
        f"note {spread(note_meds, 3)[0]} ms, p95 {p95(note_all):.3f}; mirror "
        f"{spread(mirror_meds, 3)[0]} ms, p95 {p95(mirror_all):.3f}; note/mirror {ratio:.2f}x "
        f"(runs {min(ratios):.2f}-{max(ratios):.2f}), p95 {ratio95:.2f}x; {len(runs)} runs, "
        f"{moves} moves in all" + (f"; not followed within 2 s: note {missed[0]}, mirror {missed[1]}"
                                if any(missed) else ""),
        goal, met)


crowd = int(open(path("crowd")).read()) if os.path.exists(path("crowd")) else 0
lag_row("quiet", "follow lag, quiet desktop", 1.0, 1.5)
lag_row("nowm", "follow lag, no window manager (the followers' moves go straight to the X server)",
        1.2, 1.5)
lag_row("crowd", f"follow lag, {crowd} other windows off the followers' path", 1.2, 1.5)
lag_row("load", "follow lag, the session's CPUs under full load", 1.2, None)
lag_row("path", f"follow lag, {crowd} other windows ON the followers' path, beside a mirror declared "
        "always-on-top as the note is (each follower over the crowd in turn)", 1.2, 1.5, info=True)

# At rest: columns of each 5 s window: note, Qt timer, plain tick (switches, cpu ns).
idle = [[int(v) for v in line.split()] for line in open(path("idle")) if line.strip()]
seconds = 5
note_wakes = [r[0] / seconds for r in idle]
timer_wakes = [r[2] / seconds for r in idle]
tick_wakes = [r[4] / seconds for r in idle]
note_cpu = [r[1] / 1e6 / seconds for r in idle]
timer_cpu = [r[3] / 1e6 / seconds for r in idle]
tick_cpu = [r[5] / 1e6 / seconds for r in idle]
wm = statistics.median(note_wakes)
tm = statistics.median(timer_wakes)
row("wake-ups a second, attached to an idle target",
    f"note {spread(note_wakes, 1)[0]}; 100 ms Qt timer {spread(timer_wakes, 1)[0]}; plain xcb tick "
    f"{spread(tick_wakes, 1)[0]}", "one a tick: as many as the Qt timer", wm <= tm + 0.5)
cpu_ratio = statistics.median(note_cpu) / statistics.median(timer_cpu)
tick_ratio = statistics.median(note_cpu) / statistics.median(tick_cpu)
row("idle CPU, attached (ms of CPU a second)",
    f"note {spread(note_cpu, 3)[0]}; 100 ms Qt timer alone {spread(timer_cpu, 3)[0]}; plain "
    f"one-round-trip xcb tick {spread(tick_cpu, 3)[0]}; note/Qt timer {cpu_ratio:.2f}x, note/plain "
    f"tick {tick_ratio:.2f}x",
    "<= 1.1x the bare Qt window with the same 100 ms timer", cpu_ratio <= 1.1)

# Start-up: "viewable last_change pictures" per run.
def paints(name):
    return [tuple(float(v) for v in line.split()) for line in open(path(name)) if line.strip()]


kp, bp, lp = paints("paint.kleevo"), paints("paint.bare"), paints("paint.label")
k_last = statistics.median(p[1] for p in kp)
l_last = statistics.median(p[1] for p in lp)
k_view = statistics.median(p[0] for p in kp)
l_view = statistics.median(p[0] for p in lp)
# How long the window stood on the screen before its picture was whole.
k_gap = [p[1] - p[0] for p in kp]
pictures = sorted({int(p[2]) for p in kp})
last_ratio = k_last / l_last
row("start to last paint (contents stop changing)",
    f"note {spread([p[1] for p in kp], 1)[0]} ms, viewable {spread([p[0] for p in kp], 1)[0]} ms, "
    f"viewable to last paint {spread(k_gap, 1)[0]} ms; bare frameless Qt window with one label "
    f"{spread([p[1] for p in lp], 1)[0]} ms, viewable {spread([p[0] for p in lp], 1)[0]} ms; "
    f"without the label {spread([p[1] for p in bp], 1)[0]} ms; last paint {last_ratio:.2f}x, "
    f"viewable {k_view / l_view:.2f}x the label window; pictures the note showed: "
    f"{', '.join(map(str, pictures))} (the probe reads the window every millisecond, so a "
    f"paint more than 1 ms after the map shows the empty window first, the bare windows' too)",
    "viewable to last paint <= 16 ms in every run; last paint <= 1.1x the bare window with one "
    "label", max(k_gap) <= 16 and last_ratio <= 1.1)

# Memory across the opens: growth from the first sample (after 100 opens, warm) to the last.
samples = [tuple(int(v) for v in line.split()) for line in open(path("rss.samples")) if line.strip()]
if len(samples) >= 2:
    (n0, r0), (n1, r1) = samples[0], samples[-1]
    growth = r1 - r0
    per_1000 = growth * 1000 / max(1, n1 - n0)
    row(f"memory across {n1} dialog opens + Apply, 500 windows",
        f"{r1 / 1024:.2f} MiB at the end; {growth:+d} KiB from open {n0} to open {n1} "
        f"({per_1000:+.0f} KiB per 1,000 opens); samples every 100 opens, KiB over open {n0}: "
        + " ".join(f"{r - r0:+d}" for _, r in samples),
        "no growth beyond 16 KiB over 1,000 opens", per_1000 <= 16)

rss500 = int(open(path("rss.500")).read())
start = int(open(path("rss.start")).read())
bare_rss = int(open(path("rss.bare")).read())
if os.path.exists(path("rss.crowd")):
    rss = int(open(path("rss.crowd")).read())
    row(f"memory with {crowd} windows on the desktop (openbox; the dialog opened once on it)",
        f"{rss / 1024:.2f} MiB; 500 windows, after the soak: {rss500 / 1024:.2f} MiB; 5 s after "
        f"start {start / 1024:.2f} MiB (a bare Qt window: {bare_rss / 1024:.2f} MiB)",
        "(for reference)", "(for reference)")

# Without a window manager: the sizes no-wm.sh reached, and its resident sets.
nowm = [int(v) for v in open(path("nowm.sizes")).read().split()] if os.path.exists(
    path("nowm.sizes")) else []
nowm_rss = {n: int(open(path(f"rss.nowm.{n}")).read()) for n in nowm
            if os.path.exists(path(f"rss.nowm.{n}"))}
fills = [tuple(int(v) for v in line.split()) for line in open(path("fill.openbox"))
         if line.strip()] if os.path.exists(path("fill.openbox")) else []
if len(nowm_rss) >= 2:
    small, biggest = min(nowm_rss), max(nowm_rss)
    rss, rss_small = nowm_rss[biggest], nowm_rss[small]
    why = ""
    if fills:
        have, parts = 0, []
        for count, seconds in fills:
            parts.append(f"windows {have + 1}-{have + count} in {seconds} s "
                         f"({seconds * 1000 / count:.0f} s per 1,000)")
            have += count
        why = ("; taken without a window manager, for openbox's time to take that many windows "
               f"(558 s for 5,000 once, on a busy machine; in this run it took {', '.join(parts)})")
    row(f"memory with {biggest} windows on the desktop, no window manager (the dialog opened and "
        "applied once on it, resident set 1 s after)",
        f"{rss / 1024:.2f} MiB; {small} windows in the same session: {rss_small / 1024:.2f} MiB, "
        f"the list of {biggest} costs {(rss - rss_small) / 1024:+.2f} MiB over it{why}",
        f"<= 33 MiB; the list costs < 1 MiB over {small} windows",
        rss <= 33 * 1024 and rss - rss_small < 1024)

for name in ("500", "crowd"):
    if not os.path.exists(path(f"dialog.{name}.json")):
        continue
    bare = bench(f"dialog.{name}.json", "BM_BareShow/iterations:5/manual_time")
    bare_text = (f"; an empty window of that kind alone takes {spread([b['real_time'] for b in bare], 1)[0]}"
                 " ms to go up") if bare else ""
    minimal = []
    if os.path.exists(path(f"minimal.{name}.json")):
        with open(path(f"minimal.{name}.json")) as f:
            minimal = [b["real_time"] for b in json.load(f)["benchmarks"]
                       if b.get("run_type") == "iteration" and b["run_name"].startswith("BM_MinimalList/")]
    for arg, label in ((0, "first open"), (1, "reopen")):
        runs = bench(f"dialog.{name}.json", f"BM_DialogOpen/{arg}/iterations:5/manual_time")
        if not runs:
            continue
        total = [b["real_time"] for b in runs]
        snap = [b["snapshot_ms"] for b in runs]
        ratio = statistics.median(total) / statistics.median(snap)
        minimal_text = (f"; the minimal list of the same windows (BM_MinimalList) {spread(minimal, 1)[0]} ms, "
                        f"the dialog {statistics.median(total) / statistics.median(minimal):.2f}x it"
                        ) if minimal else ""
        row(f"star to dialog shown with its list, {label}, {int(runs[0]['entries']) - 1} windows"
            " (openbox)",
            f"{spread(total, 1)[0]} ms; the program's snapshot alone {spread(snap, 1)[0]} ms; "
            f"{ratio:.2f}x{bare_text}{minimal_text}", "<= 1.2x the snapshot", ratio <= 1.2)

for n in nowm:
    name = f"dialog.nowm.{n}.json"
    if not os.path.exists(path(name)):
        continue
    bare = bench(name, "BM_BareShow/iterations:5/manual_time")
    # The yardstick: the least list of the same windows, plain xcb, three requests a window.
    minimal = []
    if os.path.exists(path(f"snapshot.nowm.{n}.json")):
        minimal = [b["real_time"] for b in bench(f"snapshot.nowm.{n}.json",
                                                  f"BM_MinimalList/{n}/real_time")]
    parts, ratios = [], []
    for arg, label in ((0, "first open"), (1, "reopen")):
        runs = bench(name, f"BM_DialogOpen/{arg}/iterations:5/manual_time")
        if not runs:
            continue
        total = [b["real_time"] for b in runs]
        snap = [b["snapshot_ms"] for b in runs]
        against = f"{statistics.median(total) / statistics.median(snap):.2f}x"
        if minimal:
            ratio = statistics.median(total) / statistics.median(minimal)
            ratios.append(ratio)
            against = f"{ratio:.2f}x the minimal list"
        parts.append(f"{label} {spread(total, 2)[0]} ms, the program's snapshot alone "
                     f"{spread(snap, 2)[0]} ms, {against}")
        listed = int(runs[0]["entries"]) - 1
    if not parts:
        continue
    extra = ""
    if minimal:
        extra += f"; the minimal list (BM_MinimalList) {spread(minimal, 2)[0]} ms"
    if os.path.exists(path(f"snapshot.nowm.{n}.json")):
        loop = bench(f"snapshot.nowm.{n}.json", f"BM_Snapshot/{n}/real_time")
        if loop:
            extra += (f"; the snapshot in a loop (BM_Snapshot) {spread([b['real_time'] for b in loop], 2)[0]}"
                      f" ms, {median_of(loop, 'round_trips'):.0f} round trips")
    if bare:
        extra += f"; an empty window of that kind alone takes {spread([b['real_time'] for b in bare], 2)[0]} ms to go up"
    # Below 500 windows the list costs less than the dialog's fixed part: for information.
    met = (max(ratios) <= 2.0 if n >= 500 else "(for reference)") if ratios else False
    row(f"star to dialog shown with its list, no window manager, {listed} windows",
        "; ".join(parts) + extra, "<= 2x the minimal list (500 windows and more)", met)

load = open(path("uptime")).read().strip() if os.path.exists(path("uptime")) else "?"
footer = [machine, f"Load at the end of the run (a shared machine): {load}."]
if os.path.exists(path("load")):
    during = numbers("load")
    if during:
        footer.append(f"Load average (1 min) during the run, every 15 s: {spread(during, 1)[0]}, "
                      f"{len(during)} samples.")
if os.path.exists(path("phases")):
    phases = [line.split(" ", 1) for line in open(path("phases")) if line.strip()]
    total = sum(int(t) for t, _ in phases)
    footer.append(f"The run took {total // 60} min {total % 60} s: " +
                  "; ".join(f"{name.strip()} {t} s" for t, name in phases) + ".")
text = table(footer)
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
