#!/usr/bin/env python3
"""Two games on one data folder at once, painting different pictures, keep both.

Each game opens its own picture, paints, writes a dump and waits for the other's dump
(so both run at once), paints more and quits. Afterwards the store holds every tile of
both pictures, and the works list names both.

usage: two_games_test.py path/to/tesserae
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import store_values, write_png  # noqa: E402

SIDE = 8


def main():
    game = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        procs = {}
        for name, other in (("fish", "cat"), ("cat", "fish")):
            picture = os.path.join(work, name + ".png")
            write_png(picture, SIDE, SIDE, lambda y: bytes((90, 160, 40, 255)) * SIDE)
            column = 0 if name == "fish" else 1
            lines = ["wait 0.2"]
            lines += ["tile %d %d" % (column, y) for y in range(4)]
            lines += ["frames 2", "dump %s" % os.path.join(work, name + "-ready.json"),
                      "waitfile %s" % os.path.join(work, other + "-ready.json")]
            lines += ["tile %d %d" % (column, y) for y in range(4, SIDE)]
            lines += ["wait 1.5", "quit"]
            script = os.path.join(work, name + ".txt")
            with open(script, "w") as f:
                f.write("\n".join(lines) + "\n")
            procs[name] = subprocess.Popen([game, "--headless", "--size", "240x400", "--data-dir", data, "--picture",
                                            picture, "--script", script], stderr=subprocess.PIPE, text=True)
        for name, proc in procs.items():
            try:
                _, err = proc.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                proc.kill()
                sys.exit("%s: still running after 120 s" % name)
            if proc.returncode != 0:
                sys.exit("%s: exit %d\n%s" % (name, proc.returncode, err[-2000:]))
        values = store_values(data)
        for name, column in (("fish", 0), ("cat", 1)):
            digits = values.get("game_progress_file_" + name, "")
            want = "".join("1" if i // SIDE == column else "0" for i in range(SIDE * SIDE))
            if digits != want:
                sys.exit("%s's progress is %r, not its column" % (name, digits))
        works = values.get("mywork_items", "").split("|")
        if "file_fish" not in works or "file_cat" not in works:
            sys.exit("the works list lost a picture: %r" % works)
        print("two games on one folder: both pictures kept, works list %r" % works)


main()
