#!/usr/bin/env python3
"""Killed at any moment while painting and filling, the game keeps every tile its store
had written, in a whole store, hands every paint to the store within a second of the
game's clock, and its time-lapse agrees.

Two hundred cycles on one data folder: start the game on a 128 x 128 picture of
stripes, tap tiles and fill stripes in batches, each batch followed by a dump (what
the board had then, what the store held, how many writes it had handed to its database
and which of them had landed, and the game time), and SIGKILL the process as soon as a
randomly chosen batch's dump appears (so the kill lands wherever the game then is:
painting, filling, committing). No quit, pause or Back. After each kill:
  - the database opens and passes SQLite's integrity check, and nothing was moved
    aside as corrupt;
  - what the store held at a dump is stored once the write it was handed in had
    landed by the last dump, and nothing stored earlier was lost;
  - every tile a dump's board had is in the store by any dump more than a second
    (1.1 s, for the frame in flight) of game time later, and the store never holds a
    tile the board lacks;
  - every stored tile is in the recording (it is flushed before the progress lands).
No wall-clock window: a store that writes late is only checked for what it says it
wrote. A finished picture is checked (stored as complete, its digits gone) and the
folder starts again. A last clean run shows the recording cut to the stored tiles.
Seeded, so a failure repeats: `--seed N`.

usage: kill_test.py path/to/tesserae [--seed N] [--cycles N]
"""

import argparse
import glob
import json
import os
import random
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import store_values, write_png  # noqa: E402

SIDE = 128
STRIPE = 4
NAME = "kill"
ITEM = "file_" + NAME  # a picture opened from a file has a name of its own
BATCHES = 8
RUN_SECONDS = 60


def write_stripes(path):
    """Stripes STRIPE columns wide in two colours: number 1 first (tile 0's colour)."""
    colours = (bytes((200, 40, 40, 255)), bytes((40, 40, 200, 255)))
    row = b"".join(colours[(x // STRIPE) % 2] for x in range(SIDE))
    write_png(path, SIDE, SIDE, lambda y: row)


def varint(data, pos):
    value, shift = 0, 0
    while True:
        b = data[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        if not b & 0x80:
            return value, pos
        shift += 7


def recording(data_dir):
    """The set of tiles in the picture's time-lapse file, its blocks checked."""
    path = os.path.join(data_dir, ITEM + ".timelapse")
    if not os.path.exists(path):
        return set()
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"TLPS" or struct.unpack("<I", data[5:9])[0] != SIDE * SIDE:
        sys.exit("the recording's header is wrong: %r" % data[:9])
    tiles, pos = set(), 9
    while pos < len(data):
        start = pos
        count, pos = varint(data, pos)
        prev = 0
        for _ in range(count):
            z, pos = varint(data, pos)
            prev += (z >> 1) ^ -(z & 1)
            tiles.add(prev)
        if struct.unpack("<I", data[pos:pos + 4])[0] != (__import__("zlib").crc32(data[start:pos]) & 0xFFFFFFFF):
            # A torn tail the game cuts off on its next flush.
            break
        pos += 4
    return tiles


def progress(values, where):
    """(painted tiles, complete) as store values hold them, after checking their form."""
    if values.get("item_status_" + ITEM) == "complete":
        if "game_progress_" + ITEM in values:
            sys.exit("%s: a finished picture kept its progress digits" % where)
        return set(range(SIDE * SIDE)), True
    digits = values.get("game_progress_" + ITEM, "")
    if digits and (len(digits) != SIDE * SIDE or set(digits) - {"0", "1"}):
        sys.exit("%s: progress of %d characters: %r" % (where, len(digits), digits[:80]))
    if digits and values.get("item_status_" + ITEM) != "painting":
        sys.exit("%s: progress without the status \"painting\"" % where)
    return {i for i, d in enumerate(digits) if d == "1"}, False


def stored(data_dir, cycle):
    """(painted tiles, complete) as the store holds them, after checking it is whole."""
    corrupt = glob.glob(os.path.join(data_dir, "*.corrupt-*"))
    if corrupt:
        sys.exit("cycle %d: the store was moved aside: %s" % (cycle, corrupt))
    path = os.path.join(data_dir, "tesserae.db")
    if os.path.exists(path):
        db = sqlite3.connect(path, timeout=10)
        check = db.execute("PRAGMA integrity_check").fetchone()[0]
        db.close()
        if check != "ok":
            sys.exit("cycle %d: the database is damaged: %s" % (cycle, check))
    return progress(store_values(data_dir), "cycle %d" % cycle)


def read_dumps(work, cycle):
    """Each dump of this run with a board: its name, game time, the board's painted
    tiles, the store's (as it held them then) and the store's writes."""
    dumps = []
    for f in sorted(glob.glob(os.path.join(work, "ack-*.json"))):
        with open(f) as fh:
            d = json.load(fh)
        if not d.get("board"):
            continue
        name = os.path.basename(f)
        store = d.get("store")
        if not store or "written" not in store:
            sys.exit("cycle %d: %s does not say what the store has written" % (cycle, name))
        held, _ = progress({k: v["value"] for k, v in d["prefs"].items()}, "cycle %d, %s" % (cycle, name))
        board = {i for i, c in enumerate(d["board"]["tileStatus"]) if c == "1"}
        dumps.append({"name": name, "time": d["time"], "board": board, "held": held, **store})
    return dumps


def script(rng, work):
    lines = ["wait 0.2", "click NumberButton_1", "dump %s" % os.path.join(work, "ack-0.json")]
    for k in range(1, BATCHES + 1):
        if rng.random() < 0.3:
            stripe = rng.randrange(0, SIDE // STRIPE, 2)  # a stripe of number 1
            lines += ["key b", "tile %d %d" % (stripe * STRIPE + rng.randrange(STRIPE), rng.randrange(SIDE)),
                      "frames %d" % rng.randint(1, 40), "key b"]
        for _ in range(rng.randint(3, 12)):
            lines += ["tile %d %d" % (rng.randrange(SIDE), rng.randrange(SIDE)), "frames %d" % rng.randint(1, 6)]
        lines += ["frames %d" % rng.randint(1, 45), "dump %s" % os.path.join(work, "ack-%d.json" % k)]
    lines.append("quit")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--cycles", type=int, default=200)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, NAME + ".png")
        write_stripes(picture)
        data_dir = os.path.join(work, "data")
        script_path = os.path.join(work, "script.txt")

        def start(lines):
            with open(script_path, "w") as f:
                f.write("\n".join(lines) + "\n")
            return subprocess.Popen([args.game, "--headless", "--size", "240x400", "--data-dir", data_dir, "--picture",
                                     picture, "--script", script_path],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        before, kills, finished, durable, prompt = set(), 0, 0, 0, 0
        for cycle in range(args.cycles):
            for f in glob.glob(os.path.join(work, "ack-*.json")):
                os.remove(f)
            proc = start(script(rng, work))
            last = os.path.join(work, "ack-%d.json" % rng.randint(0, BATCHES))
            deadline = time.monotonic() + RUN_SECONDS
            while not os.path.exists(last) and proc.poll() is None:
                if time.monotonic() > deadline:
                    proc.kill()
                    sys.exit("cycle %d: no %s in %d s" % (cycle, last, RUN_SECONDS))
                time.sleep(0.002)
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
                kills += 1
            proc.wait()
            now, complete = stored(data_dir, cycle)
            if not before <= now:
                sys.exit("cycle %d: %d stored tiles were lost" % (cycle, len(before - now)))
            dumps = read_dumps(work, cycle)
            # Writes land in order, so what the last dump says has landed covers every
            # dump whose values had all been handed over by then.
            landed = max((d["written"] for d in dumps), default=0)
            for d in dumps:
                if not d["dirty"] and d["handed"] <= landed:
                    durable += 1
                    if not d["held"] <= now:
                        sys.exit("cycle %d: %d tiles the store held at %s are not stored, though its write %d "
                                 "had landed (write %d)" % (cycle, len(d["held"] - now), d["name"], d["handed"],
                                                            landed))
            for d in dumps:
                if not d["held"] <= d["board"]:
                    sys.exit("cycle %d: the store held %d tiles the board lacked at %s" %
                             (cycle, len(d["held"] - d["board"]), d["name"]))
            for a in dumps:
                for b in dumps:
                    if b["time"] - a["time"] > 1.1:
                        prompt += 1
                        if not a["board"] <= b["held"]:
                            sys.exit("cycle %d: %d tiles painted by %s were not in the store at %s, %.2f s of game "
                                     "time later" % (cycle, len(a["board"] - b["held"]), a["name"], b["name"],
                                                     b["time"] - a["time"]))
            if not complete:
                missing = now - recording(data_dir)
                if missing:
                    sys.exit("cycle %d: %d stored tiles are not in the recording" % (cycle, len(missing)))
                before = now
            else:
                finished += 1
                shutil.rmtree(data_dir)
                before = set()

        # A clean run: the recording is cut to what the store holds when the picture opens.
        proc = start(["wait 0.2", "quit"])
        if proc.wait() != 0:
            sys.exit("the last clean run failed")
        now, complete = stored(data_dir, args.cycles)
        if not complete and recording(data_dir) != now:
            sys.exit("after a clean start the recording has %d tiles, the store %d" % (len(recording(data_dir)),
                                                                                      len(now)))
        if not durable or not prompt:
            sys.exit("nothing was checked: %d dumps with their write landed, %d a second apart" % (durable, prompt))
        print("%d cycles, %d kills (seed %d): store whole every time, %d dumps' values stored once their write had "
              "landed, %d pairs of dumps a second apart with the earlier board in the later store, %d pictures "
              "finished, %d tiles stored at the end" % (args.cycles, kills, args.seed, durable, prompt, finished,
                                                        len(before)))


main()
