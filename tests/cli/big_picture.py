#!/usr/bin/env python3
"""A big picture seen from afar, in the game's own headless renderer: the board is drawn
from its layers' textures, and a paint shows in the next frame (only the texels it
wrote go up to the renderer, so this checks that they do).

The picture is 512 x 512: the left half one red, the right half one blue, so the
numbers are 1 (red) and 2 (blue). From afar a tile is about a pixel. The script taps a
red tile, and the board area of the two screenshots must differ only in red pixels,
and in a few of them.

usage: big_picture.py path/to/tesserae
"""

import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from cli_support import write_png  # noqa: E402
from e2e_support import read_png  # noqa: E402

SIDE = 512
RED, BLUE = (200, 40, 40, 255), (40, 60, 200, 255)


def main():
    game = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "big.png")
        row = bytes(RED) * (SIDE // 2) + bytes(BLUE) * (SIDE // 2)
        write_png(picture, SIDE, SIDE, lambda y: row)
        before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
        script = os.path.join(work, "script.txt")
        with open(script, "w") as f:
            f.write("wait 0.3\nscreenshot %s\ntile 100 300\nwait 0.3\nscreenshot %s\ndump %s\nquit\n" %
                    (before, after, os.path.join(work, "after.json")))
        proc = subprocess.run([game, "--headless", "--size", "540x960", "--data-dir", os.path.join(work, "data"),
                               "--picture", picture, "--script", script],
                              capture_output=True, text=True, timeout=120)
        if proc.returncode != 0:
            sys.exit("exit %d\n%s" % (proc.returncode, proc.stderr[-3000:]))
        a, b = read_png(before), read_png(after)
        if (a.width, a.height) != (540, 960):
            sys.exit("screenshot is %d x %d" % (a.width, a.height))
        # The board lies between the top bar and the palette bar: rows 100 to 700. The
        # first paint may bring a hint, whose box is not the board.
        with open(os.path.join(work, "after.json")) as f:
            tx, ty, tw, th = json.load(f)["toast"].get("rect", [0, 0, 0, 0])
        changed = []
        for y in range(100, 700):
            for x in range(a.width):
                if tx - 1 <= x <= tx + tw + 1 and ty - 1 <= y <= ty + th + 1:
                    continue
                if a.pixel(x, y)[:3] != b.pixel(x, y)[:3]:
                    changed.append((x, y, b.pixel(x, y)))
        if not changed:
            sys.exit("the paint did not show from afar: no board pixel changed")
        if len(changed) > 16:
            sys.exit("a one-tile paint changed %d board pixels, e.g. %s" % (len(changed), changed[:5]))
        for x, y, p in changed:
            if not (p[0] > 150 and p[1] < 90 and p[2] < 90):
                sys.exit("pixel %d, %d became %s, not the tile's red" % (x, y, p[:3]))
        print("a paint from afar changed %d board pixels to red" % len(changed))


if __name__ == "__main__":
    main()
