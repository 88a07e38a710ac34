#!/usr/bin/env python3
"""A picture the board cannot hold is refused, never a crash.

1. Over the tile limit (the config's maxTiles): `--picture` starts on the home screen
   with the toast, the log names the refusal from the header.
2. Within the limit but over what the process may allocate (`ulimit -v` in the child):
   the game still exits 0 on the home screen with the toast.

usage: oversized_picture.py path/to/tesserae
"""

import json
import os
import resource
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import write_png  # noqa: E402

TOAST = "This picture is too large to paint"


def write_checker_png(path, side):
    """A side x side picture of red and blue pixels."""
    pair = bytes((200, 40, 40, 255, 40, 60, 200, 255)) * (side // 2 + 1)
    even, odd = pair[: side * 4], pair[4 : side * 4 + 4]
    write_png(path, side, side, lambda y: odd if y % 2 else even)


def run(game, work, name, picture, max_tiles, memory_limit=None):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    config = os.path.join(folder, "config.json")
    with open(config, "w") as f:
        json.dump({"maxTiles": max_tiles, "ads": {"enabled": False}}, f)
    dump = os.path.join(folder, "dump.json")
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        f.write("wait 0.3\ndump %s\nquit\n" % dump)

    def limit():
        if memory_limit:
            resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))

    proc = subprocess.run([game, "--headless", "--size", "400x800", "--data-dir", os.path.join(folder, "data"),
                           "--config", config, "--picture", picture, "--script", script],
                          preexec_fn=limit, capture_output=True, text=True, timeout=120)
    if proc.returncode != 0:
        sys.exit("%s: exit %d\n%s" % (name, proc.returncode, proc.stderr[-3000:]))
    with open(dump) as f:
        state = json.load(f)
    if state.get("screen") != "home":
        sys.exit("%s: screen is %r, not home" % (name, state.get("screen")))
    shown = json.dumps(state.get("toast"))
    if TOAST not in shown:
        sys.exit("%s: no toast %r in %s" % (name, TOAST, shown))
    return proc.stderr


def main():
    game = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        small = os.path.join(work, "small.png")
        write_checker_png(small, 64)
        log = run(game, work, "over-the-limit", small, 64 * 64 - 1)
        if "more than the 4095 allowed; refused before allocating pixel memory" not in log:
            sys.exit("over-the-limit: the refusal from the header is not logged:\n" + log[-3000:])

        if os.environ.get("TESSERAE_NO_MEMORY_LIMIT"):
            print("over-the-limit refused; the memory-limit run is off for this build")
            return
        big = os.path.join(work, "big.png")
        write_checker_png(big, 8192)
        # Enough to start and decode (two 256 MiB images), far too little for the board.
        log = run(game, work, "out-of-memory", big, 8192 * 8192, memory_limit=1536 << 20)
        if "not enough memory" not in log:
            sys.exit("out-of-memory: no line says memory ran out:\n" + log[-3000:])
    print("oversized pictures refused")


main()
