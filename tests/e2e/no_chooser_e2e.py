#!/usr/bin/env python3
"""End to end: the create button where no file chooser can start, in a real window.

The game runs with a search path that holds neither zenity nor kdialog. A script opens
the Create tab and presses the create button; the toast must say that no chooser could
start and that a PNG or JPEG can be dropped on the window, and the toast must stay
inside the 540-pixel-wide window (it wraps). The same script --headless (where the
system chooser is off) must show the same toast.

usage: no_chooser_e2e.py path/to/tesserae
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Game, VirtualDisplay, check, find_window, load_dump, main, read_png

MESSAGE = "No file chooser could start. Drop a PNG or JPEG on the window."
TOAST = (59, 58, 57)  # the toast box, 85 % dark over the light home screen


def lines(prefix):
    return ["wait 0.5", "click CreateTab", "wait 0.5", "click CreateButton", "wait 0.6",
            "screenshot %s.png" % prefix, "dump %s.json" % prefix]


def body(work):
    binary = os.path.abspath(sys.argv[1])
    game = Game.without_adverts(binary, work)
    empty = os.path.join(work, "no-programs")
    os.makedirs(empty)
    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        run = game.start("window", lines(os.path.join(work, "window")), os.path.join(work, "data-window"),
                         window=display, env={"PATH": empty})
        find_window(display, run)
        run.wait()
    game.run("headless", lines(os.path.join(work, "headless")), os.path.join(work, "data-headless"))

    for name in ("window", "headless"):
        dump = load_dump(os.path.join(work, name + ".json"))
        check(dump["toast"]["message"] == MESSAGE, "%s: the toast is %r" % (name, dump["toast"]))
    with open(os.path.join(work, "window.log"), errors="replace") as f:
        check("neither zenity nor kdialog is installed" in f.read(), "the window run found a chooser")

    shot = read_png(os.path.join(work, "window.png"))
    # Its rows, as the dump places it (the header's dark title is above them).
    rect = load_dump(os.path.join(work, "window.json"))["toast"].get("rect", [0, 0, 0, 0])
    box = shot.matches(TOAST, 12, y0=int(rect[1]) - 2, y1=int(rect[1] + rect[3]) + 2, step=1)
    check(box, "no toast box on the screen")
    xs = [x for x, _ in box]
    ys = [y for _, y in box]
    check(min(xs) > 0 and max(xs) < shot.width - 1,
          "the toast box runs from x %d to %d of %d: clipped" % (min(xs), max(xs), shot.width))
    # A one-line box is 50 px tall at this window's scale; two lines make it about 62.
    check(max(ys) - min(ys) > 55, "the toast is one line (%d px tall); it should wrap" % (max(ys) - min(ys)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(body))
