#!/usr/bin/env python3
"""Killed at any moment, the game keeps a whole store with the old or the new progress.

Fifty cycles on one data folder: start the game on a 64 x 64 picture, paint twenty
random tiles with a pause (a flush) after every second one, SIGKILL the process at a
random moment of such a run (timed once uncut, so the moments cover start-up,
painting, flushes and the quit on any machine), then read what is on disk. Each time `prefs.json` must parse, nothing
may have been moved aside as corrupt, every tile painted before the cycle must still be
painted (a flush is all or nothing, and never loses an earlier one), and at most the
cycle's twenty tiles may be new. Seeded, so a failure repeats: `--seed N`.

usage: kill_test.py path/to/tesserae [--seed N] [--cycles N]
"""

import argparse
import glob
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import write_png  # noqa: E402

SIDE = 64
NAME = "kill"
PER_CYCLE = 20


def write_red_png(path):
    red = bytes((200, 40, 40, 255)) * SIDE
    write_png(path, SIDE, SIDE, lambda y: red)


def painted(data_dir, cycle):
    """The painted tile positions the store holds, after checking it is whole."""
    corrupt = glob.glob(os.path.join(data_dir, "prefs.json.corrupt-*"))
    if corrupt:
        sys.exit("cycle %d: the store was moved aside: %s" % (cycle, corrupt))
    path = os.path.join(data_dir, "prefs.json")
    if not os.path.exists(path):
        return set()
    with open(path, "rb") as f:
        text = f.read()
    try:
        doc = json.loads(text)
    except ValueError as e:
        sys.exit("cycle %d: prefs.json is not whole (%s): %r" % (cycle, e, text[-200:]))
    values = doc["values"]
    entry = values.get("game_progress_" + NAME)
    if entry is None:
        return set()
    digits = entry["v"]
    if len(digits) != SIDE * SIDE or not digits.isdigit():
        sys.exit("cycle %d: progress of %d characters: %r" % (cycle, len(digits), digits[:80]))
    snapshot = os.path.join(data_dir, NAME + ".png")
    if os.path.exists(snapshot):
        with open(snapshot, "rb") as f:
            png = f.read()
        if not png.startswith(b"\x89PNG") or not png.endswith(b"IEND\xaeB`\x82"):
            sys.exit("cycle %d: the snapshot %s is not a whole PNG" % (cycle, snapshot))
    return {i for i, d in enumerate(digits) if d != "0"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--cycles", type=int, default=50)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, NAME + ".png")
        write_red_png(picture)
        data_dir = os.path.join(work, "data")
        script = os.path.join(work, "script.txt")
        def write_script(rng):
            lines = ["wait 0.2"]
            for k in range(PER_CYCLE):
                lines += ["tile %d %d" % (rng.randrange(SIDE), rng.randrange(SIDE)), "frames 20"]
                if k % 2 == 1:
                    lines += ["pause", "resume"]
            lines.append("quit")
            with open(script, "w") as f:
                f.write("\n".join(lines) + "\n")

        def start(folder):
            return subprocess.Popen([args.game, "--headless", "--size", "240x400", "--data-dir", folder, "--picture",
                                     picture, "--script", script],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        write_script(random.Random(args.seed))
        began = time.monotonic()
        if start(os.path.join(work, "uncut")).wait() != 0:
            sys.exit("the uncut run failed")
        whole_run = time.monotonic() - began

        before = set()
        grown = 0
        for cycle in range(args.cycles):
            write_script(rng)
            proc = start(data_dir)
            time.sleep(rng.uniform(0, whole_run))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            now = painted(data_dir, cycle)
            if not before <= now:
                sys.exit("cycle %d: %d painted tiles were lost" % (cycle, len(before - now)))
            if len(now - before) > PER_CYCLE:
                sys.exit("cycle %d: %d tiles appeared, more than were painted" % (cycle, len(now - before)))
            grown += now != before
            before = now
        print("%d kill cycles (seed %d, runs of %.2f s): store whole every time; progress grew in %d, %d tiles "
              "painted" % (args.cycles, args.seed, whole_run, grown, len(before)))


main()
