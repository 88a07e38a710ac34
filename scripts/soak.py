#!/usr/bin/env python3
"""Random soak: the real game, headless, fed seeded random input (taps, drags, holds,
wheel steps, keys, Escape in the middle of a press, pause and resume, a picked photo
for the create screen), for a number of frames of its own clock. The run is one
automation script, so the same seed replays the same run.

It passes when the game exits 0 and its output holds no sanitizer report and no
routine ended by an exception. Every --sample-frames frames the script dumps the
game's state; the resident memory from each dump is printed at the end (frames so
far, game minutes, the start of the game it was in, MB), so a leak shows as a rising
column. A random tap may quit the
game through its quit dialog, as a player may: then it starts again on the same data
folder, from the part of the script after the last dump it reached (or after the part it
quit in).

usage: soak.py GAME [--seed N] [--frames N] [--sample-frames N] [--mobile]
               [--size WxH] [--keep DIR]
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "cli"))
from cli_support import write_png  # noqa: E402

KEYS = ["escape", "tab", "shift+tab", "left", "right", "up", "down", "plus", "minus", "home", "f", "space",
        "question", "b"] + [str(d) for d in range(10)]
BAD_OUTPUT = ["AddressSanitizer", "LeakSanitizer", "runtime error:", "routine ended by an exception",
              "routine ended by an unknown exception", "terminate called"]


def make_script(rng, frames, sample_frames, width, height, mobile, photo):
    """The script in parts, each ending with a dump (its index stands for DUMP)."""
    parts = [[]]
    done = 0
    next_sample = sample_frames
    lines = parts[0]

    def point():
        return rng.randrange(width), rng.randrange(height)

    def advance(n):
        nonlocal done, next_sample, lines
        lines.append("frames %d" % n)
        done += n
        if done >= next_sample:
            lines.append("dump DUMP")
            lines = []
            parts.append(lines)
            next_sample = done + sample_frames

    while done < frames:
        r = rng.random()
        if r < 0.30:
            lines.append("tap %d %d" % point())
        elif r < 0.40:
            (x1, y1), (x2, y2) = point(), point()
            seconds = rng.uniform(0.05, 0.6)
            lines.append("drag %d %d %d %d %.2f" % (x1, y1, x2, y2, seconds))
            done += int(seconds * 60) + 2
        elif r < 0.41:
            # A press held while something may close under it, then let go elsewhere.
            lines.append("down %d %d" % point())
            advance(rng.randrange(1, 4))
            lines.append("key escape")
            advance(rng.randrange(1, 4))
            lines.append("move %d %d" % point())
            lines.append("up")
        elif r < 0.415:
            # Back: closes a dialog or leaves a screen, and at home quits the game (the
            # next part starts it again), so it is rarer than a player's.
            lines.append("key escape")
        elif r < 0.62:
            lines.append("key " + rng.choice(KEYS[1:]))
        elif r < 0.70:
            x, y = point()
            lines.append("wheel %d %d %d" % (x, y, rng.randrange(-12, 13)))
        elif r < 0.72:
            lines.append("pause")
            advance(rng.randrange(1, 30))
            lines.append("resume")
        elif r < 0.73:
            lines.append("pick " + photo)
        elif r < 0.75 and mobile:
            x, y = point()
            seconds = rng.uniform(0.1, 0.5)
            lines.append("pinch %d %d %d %d %.2f" % (x, y, rng.randrange(20, 300), rng.randrange(20, 300), seconds))
            done += int(seconds * 60) + 2
        advance(rng.choice([1, 1, 2, 3, 5, 10, 30]))
    lines.append("dump DUMP")
    return parts


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("game")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--frames", type=int, default=7200, help="game frames at 60 a second (default 2 minutes)")
    ap.add_argument("--sample-frames", type=int, default=600, help="frames between dumps (default 10 s)")
    ap.add_argument("--mobile", action="store_true")
    ap.add_argument("--size", default="540x960")
    ap.add_argument("--keep", help="a folder to keep the script, the data folder and the output in")
    args = ap.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    work = args.keep or tempfile.mkdtemp(prefix="tesserae-soak-")
    os.makedirs(work, exist_ok=True)
    try:
        rng = random.Random(args.seed)
        photo = os.path.join(work, "photo.png")
        # A photo of soft bands, so a create has colours to merge.
        write_png(photo, 96, 96, lambda y: b"".join(bytes((x * 2 % 256, y * 2 % 256, (x + y) % 256, 255))
                                                     for x in range(96)))
        parts = make_script(rng, args.frames, args.sample_frames, width, height, args.mobile, photo)
        data = os.path.join(work, "data")
        # Shared pictures and the like go under the run's folder, not the user's.
        env = dict(os.environ, HOME=work, XDG_PICTURES_DIR=os.path.join(work, "Pictures"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "share"))
        first, starts, samples, total_frames = 0, 0, [], 0
        output_path = os.path.join(work, "output.txt")
        status, bad = 0, []
        while first < len(parts) and status == 0 and not bad:
            starts += 1
            script = os.path.join(work, "soak-%d.txt" % starts)
            with open(script, "w") as f:
                f.write("# soak seed %d, from part %d of %d\n" % (args.seed, first, len(parts)))
                for k in range(first, len(parts)):
                    path = os.path.join(work, "dump-%d.json" % k)
                    f.write("\n".join(line.replace("DUMP", path) for line in parts[k]) + "\n")
                f.write("quit\n")
            command = [args.game, "--headless", "--size", args.size, "--data-dir", data, "--script", script]
            command += ["--mobile"] if args.mobile else []
            with open(output_path, "a+") as out:
                start = out.tell()
                status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, env=env).returncode
                out.seek(start)
                output = out.read()
            bad = [line for line in output.splitlines() if any(b in line for b in BAD_OUTPUT)]
            reached, frames_here = first - 1, 0
            for k in range(first, len(parts)):
                path = os.path.join(work, "dump-%d.json" % k)
                if not os.path.exists(path):
                    break
                with open(path) as f:
                    d = json.load(f)
                os.remove(path)
                frames_here = d["frame"]
                samples.append((total_frames + frames_here, starts, d.get("residentBytes")))
                reached = k
            if reached < first:
                # Quit within the part: its frames are uncounted, the next part starts afresh.
                reached = first
            total_frames += frames_here
            first = reached + 1
        print("soak: seed %d, %d frames in %d parts, %d starts of the game, exit %d" %
              (args.seed, total_frames, len(parts), starts, status))
        print("frames     game min   start  resident MB")
        for frames, start, rss in samples:
            print("%-10d %-10.1f %-6d %s" % (frames, frames / 3600.0, start, "%.1f" % (rss / 1e6) if rss else "?"))
        if status != 0 or bad:
            print("soak FAILED (exit %d); output ends:" % status)
            print("\n".join((bad or output.splitlines())[-40:]))
            print("replay: %s %s --seed %d --frames %d --sample-frames %d%s" %
                  (sys.argv[0], args.game, args.seed, args.frames, args.sample_frames,
                   " --mobile" if args.mobile else ""))
            return 1
        return 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
