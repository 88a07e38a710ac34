#!/usr/bin/env python3
"""Holds the benchmarks to bench/budgets.json (the format: docs/performance.md).

Runs every benchmark a budget names, each the budget file's number of repetitions,
takes the minimum of each figure over the repetitions, and compares it with its limit:
a time as a ratio to the baseline benchmark's minimum in the same run, a count or a
size as it is. Fails naming the budget, its figure and its limit. Also fails when the
budget table of docs/performance.md is not the one the file makes (--write-docs
rewrites it).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = os.path.join(ROOT, "docs", "performance.md")
BEGIN = "<!-- budgets: made from bench/budgets.json by scripts/check-bench.sh --write-docs -->"
END = "<!-- budgets: end -->"
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def family(run_name):
    # A benchmark's name without what its registration adds.
    return re.sub(r"/(iterations|repeats|min_time|threads):[0-9.]+|/real_time|/manual_time", "", run_name)


def fmt(v):
    return f"{v:.3g}" if abs(v) < 1000 else f"{v:.0f}"


def fmt_ms(ms):
    return f"{fmt(ms * 1000)} µs" if ms < 0.1 else f"{fmt(ms)} ms"


def limit_text(b, reference_ms):
    if "max_ratio" in b:
        return f"{fmt(b['max_ratio'])} × lean (≈ {fmt_ms(b['max_ratio'] * reference_ms)})"
    return f"{fmt(b['max'])}"


def docs_table(spec):
    base = spec["baseline"]
    rows = [
        "| work | budget | benchmark, figure | limit checked |",
        "|---|---|---|---|",
    ]
    for b in spec["budgets"]:
        figure = b.get("counter", "time")
        rows.append(f"| {b['work']} | {b['budget']} | `{b['benchmark']}` {figure} | {limit_text(b, base['reference_ms'])} |")
    intro = (
        f"Times are held as a ratio to `{base['benchmark']}` measured in the same run "
        f"(≈ {fmt(base['reference_ms'])} ms on the machine the ratios were set on); counts and sizes as they are."
    )
    return "\n".join([BEGIN, "", intro, "", *rows, "", END])


def check_docs(spec, write):
    text = open(DOCS, encoding="utf-8").read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < 0:
        return f"{DOCS} has no budget table between its markers"
    made = text[:start] + docs_table(spec) + text[end + len(END):]
    if made == text:
        return None
    if write:
        open(DOCS, "w", encoding="utf-8").write(made)
        return None
    return "docs/performance.md's budget table is not bench/budgets.json's: run scripts/check-bench.sh --write-docs"


def run(bench, names, repetitions, min_time):
    pattern = "|".join(f"^{re.escape(n)}(/|$)" for n in sorted(names))
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = [bench, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
               f"--benchmark_min_time={min_time}", f"--benchmark_out={out.name}", "--benchmark_out_format=json"]
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.exit(f"check-bench: {' '.join(cmd)} failed:\n{done.stderr}")
        return json.load(open(out.name))["benchmarks"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir", nargs="?", default=os.environ.get("BUILD_DIR", "build"))
    ap.add_argument("--budgets", default=os.path.join(ROOT, "bench", "budgets.json"))
    ap.add_argument("--write-docs", action="store_true")
    args = ap.parse_args()
    spec = json.load(open(args.budgets, encoding="utf-8"))

    # The docs show the project's own file; another one (a tightened copy) is not theirs.
    own = os.path.abspath(args.budgets) == os.path.join(ROOT, "bench", "budgets.json")
    problem = check_docs(spec, args.write_docs) if own or args.write_docs else None
    if args.write_docs:
        print("check-bench: docs/performance.md's budget table written")
        return 0

    bench = os.path.join(args.build_dir, "bench", "tesserae_bench")
    if not os.access(bench, os.X_OK):
        sys.exit(f"check-bench: no {bench}; build with TESSERAE_BENCH=ON")
    base = spec["baseline"]
    default_reps = spec.get("repetitions", 3)
    wanted = {base["benchmark"]: default_reps}
    for b in spec["budgets"]:
        reps = b.get("repetitions", default_reps)
        wanted[b["benchmark"]] = max(wanted.get(b["benchmark"], 0), reps)

    # name -> figure -> [values], one a repetition
    figures = {}
    started = time.monotonic()
    for reps in sorted(set(wanted.values())):
        names = [n for n, r in wanted.items() if r == reps]
        entries = run(bench, names, reps, spec.get("min_time", 0.05))
        iterations = [e for e in entries if e.get("run_type") == "iteration"]
        for e in entries:
            # A benchmark that reports only its aggregates is read from its median.
            if e.get("run_type") == "aggregate" and e.get("aggregate_name") != "median":
                continue
            name = family(e["run_name"])
            if e.get("run_type") == "aggregate" and any(family(i["run_name"]) == name for i in iterations):
                continue
            f = figures.setdefault(name, {})
            f.setdefault("time", []).append(e["real_time"] * TO_MS[e["time_unit"]])
            for k, v in e.items():
                if isinstance(v, (int, float)) and k not in ("real_time", "cpu_time", "iterations"):
                    f.setdefault(k, []).append(float(v))

    failures = [problem] if problem else []
    if base["benchmark"] not in figures:
        sys.exit(f"check-bench: the baseline {base['benchmark']} did not run")
    lean_ms = min(figures[base["benchmark"]]["time"])
    print(f"check-bench: baseline {base['benchmark']} {fmt(lean_ms)} ms (minimum of {wanted[base['benchmark']]})")
    for b in spec["budgets"]:
        name, figure = b["benchmark"], b.get("counter", "time")
        values = figures.get(name, {}).get(figure)
        label = f"{b['work']} [{name} {figure}]"
        if not values:
            failures.append(f"{label}: no such benchmark or figure in this run")
            continue
        value = min(values)
        if "max_ratio" in b:
            unit = b.get("unit", "ms")
            ms = value if figure == "time" else value * TO_MS[unit]
            ratio = ms / lean_ms
            ok = ratio <= b["max_ratio"]
            shown = f"{fmt_ms(ms)} = {fmt(ratio)} × lean, limit {fmt(b['max_ratio'])} × lean"
        else:
            ok = value <= b["max"]
            shown = f"{fmt(value)}, limit {fmt(b['max'])}"
        print(f"check-bench: {'ok  ' if ok else 'OVER'} {label}: {shown} ({b['budget']})")
        if not ok:
            failures.append(f"{label}: {shown}")
    print(f"check-bench: {len(spec['budgets'])} budgets, {len(wanted)} benchmarks, {time.monotonic() - started:.0f} s")
    for f in failures:
        print(f"check-bench: FAILED {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
