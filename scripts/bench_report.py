#!/usr/bin/env python3
"""Writes docs/performance.md from the results folder of scripts/bench.

Each figure stands beside its target; the last columns give the figure as a
ratio of the target (under 1 meets it) and, where the run measured one, of
the limit that bounds it (the raw insert of the same rows, the bytes' time on
the wire). A benchmark that failed or was missing is listed as such.
"""
import json
import os
import platform
import subprocess
import sys
import time

results, out = sys.argv[1], sys.argv[2]
ENGINES = {"sqlite": "SQLite", "mysql": "MariaDB"}


def load(name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return None
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def failed_note(stem):
    path = os.path.join(results, stem + ".failed")
    if os.path.exists(path):
        log = os.path.join(results, stem + ".log")
        tail = ""
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                lines = [l.strip() for l in f if l.strip()]
            tail = lines[-1] if lines else ""
        return "failed (%s)" % tail[:120] if tail else "failed"
    return None


def median_ms(doc, name):
    """The median real time of a benchmark in ms, and its error message if it was skipped."""
    if not doc:
        return None, None
    for b in doc.get("benchmarks", []):
        if b.get("run_name", b.get("name")) == name and b.get("aggregate_name", "median") == "median":
            if b.get("error_occurred"):
                return None, b.get("error_message", "error")
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[b.get("time_unit", "ns")]
            return b["real_time"] * scale, None
    for b in doc.get("benchmarks", []):
        if b.get("run_name", b.get("name")) == name and b.get("error_occurred"):
            return None, b.get("error_message", "error")
    return None, "no result"


def counter(doc, name, key):
    if not doc:
        return None
    for b in doc.get("benchmarks", []):
        if b.get("run_name", b.get("name")) == name and b.get("aggregate_name", "median") == "median":
            return b.get(key)
    return None


rows = []  # (group, figure, engine, measured text, target text, ratio to target, limit text, verdict)


def add(group, figure, engine, value, target, unit="ms", limit_text="", err=None, higher_is_better=False):
    if value is None:
        rows.append((group, figure, engine, err or "no result", fmt_target(target, unit, higher_is_better), "", limit_text, "NOT MEASURED"))
        return
    if target is None:
        rows.append((group, figure, engine, fmt(value, unit), "", "", limit_text, ""))
        return
    ratio = (target / value if higher_is_better else value / target) if value else 0.0
    ok = value >= target if higher_is_better else value < target
    rows.append((group, figure, engine, fmt(value, unit), fmt_target(target, unit, higher_is_better),
                 "%.2f" % ratio, limit_text, "meets" if ok else "MISSES"))


def fmt(v, unit):
    if unit == "ms":
        return "%.1f ms" % v if v < 100 else "%.0f ms" % v
    if unit == "s":
        return "%.0f s" % v
    if unit == "x":
        return "%.2fx" % v
    return "%g %s" % (v, unit)


def fmt_target(t, unit, higher):
    if t is None:
        return ""
    return ("at least " if higher else "under ") + fmt(t, unit)


MENU = [
    ("BM_open_group_of_20000", "open the 20,000-item group", 16),
    ("BM_turn_page", "turn a page", 16),
    ("BM_search", "search", 16),
    ("BM_barcode_lookup", "barcode lookup", 16),
    ("BM_add_item_to_50_line_order", "add an item to a 50-line order", 8),
    ("BM_save_20_line_order", "save a 20-line order", 8),
    ("BM_update_20_line_order", "update a 20-line order", 8),
]

for engine, label in ENGINES.items():
    doc = load("bench_menu.%s.json" % engine)
    note = failed_note("bench_menu.%s" % engine)
    for name, figure, target in MENU:
        v, err = median_ms(doc, name)
        add("Menu and orders (a tap)", figure, label, v, target, err=err or note)

for engine, label in ENGINES.items():
    doc = load("bench_sync.%s.json" % engine)
    note = failed_note("bench_sync.%s" % engine)
    for rows_n in (20000, 100000):
        apply_ms, err = median_ms(doc, "BM_download_apply_s_items/%d/iterations:3" % rows_n)
        raw_ms, err2 = median_ms(doc, "BM_raw_insert_s_items/%d/iterations:3" % rows_n)
        speed = raw_ms / apply_ms if apply_ms and raw_ms else None
        failed = counter(doc, "BM_download_apply_s_items/%d/iterations:3" % rows_n, "failed_steps")
        limit = "raw multi-row insert of the same rows: %s" % (fmt(raw_ms, "ms") if raw_ms else (err2 or note or "no result"))
        if failed:
            limit += ", %g failed steps" % failed
        add("Download", "apply %d s_items rows (%s), speed as a ratio of the raw insert" %
            (rows_n, fmt(apply_ms, "ms") if apply_ms else "-"), label, speed, 0.5, unit="x",
            limit_text=limit, err=err or note, higher_is_better=True)

for engine, label in ENGINES.items():
    doc = load("bench_sync.%s.json" % engine)
    note = failed_note("bench_sync.%s" % engine)
    name = "BM_empty_cycle/iterations:5/real_time"
    cyc, err = median_ms(doc, name)
    req = counter(doc, name, "http_requests")
    failed = counter(doc, name, "failed_steps")
    lim = "%s HTTP requests on loopback" % ("%g" % req if req is not None else "?")
    if failed:
        lim += ", %g failed steps" % failed
    add("Synchronisation", "a cycle with nothing to do (wall)", label, cyc, 100, limit_text=lim, err=err or note)

for engine, label in ENGINES.items():
    for prog, names in (("bench_hall", [("BM_draw_plan_of_60_tables_with_120_orders", "draw a plan of 60 tables, 120 orders"),
                                        ("BM_calculate_tarif_12_hours", "tariff of a 12-hour session")]),
                        ("bench_kitchen", [("BM_rebuild_board_of_300_lines", "kitchen board of 300 lines"),
                                           ("BM_rebuild_board_one_subdivision", "kitchen board, one subdivision")])):
        doc = load("%s.%s.json" % (prog, engine))
        note = failed_note("%s.%s" % (prog, engine))
        for name, figure in names:
            v, err = median_ms(doc, name)
            add("Other screens", figure, label, v, None, err=err or note)

# Benchmark programs without a section of their own: every figure, with the
# target its name carries when there is one.
KNOWN = {"bench_menu", "bench_sync", "bench_hall", "bench_kitchen"}
TARGETS = {"wire": 2000.0, "spool": 1.0}
others = sorted({f.split(".")[0] for f in os.listdir(results) if f.startswith("bench_") and
                 (f.endswith(".json") or f.endswith(".failed"))} - KNOWN)
for prog in others:
    for engine, label in ENGINES.items():
        doc = load("%s.%s.json" % (prog, engine))
        note = failed_note("%s.%s" % (prog, engine))
        if not doc:
            if note:
                add("Devices and printing", prog, label, None, None, err=note)
            continue
        for b in doc.get("benchmarks", []):
            if b.get("aggregate_name") not in ("median", None):
                continue
            name = b.get("run_name", b.get("name"))
            v, err = median_ms(doc, name)
            target = next((t for k, t in TARGETS.items() if k in name.lower()), None)
            extra = ", ".join("%s %g" % (k, b[k]) for k in sorted(b) if k.endswith("_ratio") or k == "failed_steps")
            add("Devices and printing", name, label, v, target, limit_text=extra, err=err or note)

start = load("start.json")
start_note = failed_note("start")
add("Start", "warm start to the password keypad (median)", "SQLite",
    start["warm_median_ms"] if start else None, 300,
    limit_text="first start with login and the first download: %s" % (fmt(start["first_ms"], "ms") if start else "-"),
    err=start_note)

build = load("build.json")
build_note = failed_note("build")
if build or build_note:
    for key, figure, target in (("cold_s", "a fresh clone to the work place, empty compiler cache", 600),
                                ("shared_s", "a second fresh clone, the cache the first one filled", 120),
                                ("one_file_s", "a rebuild after touching one source", 30)):
        v = build.get(key) if build else None
        lim = ""
        if build and key == "cold_s" and build.get("cold_cpu_s"):
            lim = "CPU time %s over the cores, %s" % (fmt(build["cold_cpu_s"] / 2, "s"), build.get("load", ""))
        if build and key == "shared_s" and build.get("hit_rate"):
            lim = "compiler cache hit rate %s" % build["hit_rate"]
        add("Build (scripts/demo's targets, 2 cores)", figure, "", v, target, unit="s", limit_text=lim, err=build_note)

try:
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
except OSError:
    commit = "?"
cpu = ""
try:
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
except OSError:
    pass

misses = [r for r in rows if r[7] in ("MISSES", "NOT MEASURED")]
with open(out, "w") as f:
    f.write("# Performance\n\n")
    f.write("Written by `scripts/bench` on %s, commit %s, %s, %d cores. "
            "Every figure below comes from that one run; times are medians of repeated runs.\n\n"
            % (time.strftime("%Y-%m-%d %H:%M"), commit, cpu or platform.machine(), os.cpu_count() or 0))
    f.write("The ratio column is the figure divided by its target (under 1.00 meets a time "
            "target; for a speed given as a ratio, the target divided by the figure). "
            "The limit column names what bounds the figure, measured in the same run.\n\n")
    f.write("%s\n\n" % ("Every target is met." if not misses else
                        "%d figure(s) miss their target or were not measured: see the rows marked." % len(misses)))
    group = None
    for r in rows:
        if r[0] != group:
            group = r[0]
            f.write("\n## %s\n\n| figure | engine | measured | target | ratio | limit | |\n|---|---|---|---|---|---|---|\n" % group)
        f.write("| %s |\n" % " | ".join(r[1:]))
    f.write("\n## How to run\n\n`scripts/bench` (add `--no-build-times` to skip the build timings, "
            "which clone the tree and build it twice). It builds the benchmarks, starts a private "
            "MariaDB and an Xvfb, runs `bench/` on both engines, `scripts/start-time` and "
            "`scripts/build-time`, and rewrites this page.\n")
print("bench: %d figures, %d missing or missed" % (len(rows), len(misses)))
