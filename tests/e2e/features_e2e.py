#!/usr/bin/env python3
"""End to end: a built-in picture played by keyboard alone, its time-lapse watched and
shared, in a real window.

Adverts off, the script opens the heart from the library and paints it to the end with
find-next (F) and Space only, number keys and Tab choosing the numbers. The completion
dialog must offer Watch; watching must replay the picture on the board (half-way
through, some tiles are grey again) and bring the dialog back; sharing the GIF and the
clean PNG must save both under $XDG_PICTURES_DIR: an animated GIF and a 1024 x 1024 PNG
of the picture alone. A second run opens the 128 x 128 valley (--picture) and presses F, which must
zoom in until the numbers show. Both scripts run again --headless must reach the same
dumps and share the same GIF and PNG, byte for byte.

With OUT_DIR, the screenshots for docs/screenshots (counts-and-progress.png,
find-next.png, timelapse.gif: a few frames of the shared GIF) are copied there.

usage: features_e2e.py path/to/tesserae [OUT_DIR]
"""

import glob
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Game, VirtualDisplay, check, compare_dumps, find_window, load_dump, main, png_size,
                         read_png)

ITEM = "heart"


def paintable(picture):
    return sum(1 for y in range(picture.height) for x in range(picture.width)
               if picture.pixel(x, y)[3] != 0 and picture.pixel(x, y) != (255, 255, 255, 255))


def board_pixels(image, dump):
    """The board's pixels between the top bar and the palette, every 4th."""
    top = next(u["rect"] for u in dump["ui"] if u["name"] == "BackButton")
    y0, y1 = int(top[1] + top[3] + 40), int(image.height * 0.8)
    return [image.pixel(x, y) for y in range(y0, y1, 4) for x in range(0, image.width, 4)]


def body(work):
    binary = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    pictures = os.path.join(os.path.dirname(binary), "assets", "pictures")
    shared = os.path.join(work, "shared")
    game = Game.without_adverts(binary, work)
    tiles = paintable(read_png(os.path.join(pictures, "colorImage_%s.png" % ITEM)))

    lines = ["wait 0.5", "click Item_" + ITEM, "wait 0.5", "key 1", "key tab", "key shift+tab"]
    for i in range(tiles):
        lines += ["key f", "key space"]
        if i == tiles // 3:
            lines += ["wait 0.5", "screenshot counts-and-progress.png", "dump counts.json"]
    lines += [
        "wait 1",
        "screenshot complete.png",
        "dump complete.json",
        "click WatchButton",
        "wait 2.5",
        "screenshot watching.png",
        "dump watching.json",
        "wait 3.5",
        "dump watched.json",
        "click ShareGifButton",
        "wait 0.3",
        "click SharePngButton",
        "wait 0.3",
        "settle",
        "dump shared.json",
    ]
    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        r = game.start("keyboard", lines, os.path.join(work, "data"), window=display,
                       env={"XDG_PICTURES_DIR": shared})
        find_window(display, r)
        r.wait()
        # The valley is locked in the library: opened straight on the painting screen.
        valley = [os.path.join(pictures, "%sImage_valley.png" % k) for k in ("color", "gray")]
        find = ["wait 0.5", "dump before.json", "key f", "wait 0.5", "screenshot find-next.png", "wait 0.3",
                "dump found.json"]
        r = game.start("find", find, os.path.join(work, "data-find"), window=display,
                       extra_args=["--picture"] + valley)
        find_window(display, r)
        r.wait()

    counts = load_dump(os.path.join(work, "counts.json"))
    painted = counts["board"]["tileStatus"].count("1")
    check(0 < painted < tiles, "a third of the way: %d of %d tiles painted" % (painted, tiles))
    complete = load_dump(os.path.join(work, "complete.json"))
    check(complete["board"]["isGameComplete"], "the heart is not complete after %d F + Space presses" % tiles)
    names = [u["name"] for u in complete["ui"]]
    check("WatchButton" in names, "the completion dialog offers no Watch: %s" % names)

    done = read_png(os.path.join(work, "complete.png"))
    mid = read_png(os.path.join(work, "watching.png"))
    a, b = board_pixels(done, complete), board_pixels(mid, complete)
    differ = sum(1 for p, q in zip(a, b) if p != q)
    check(differ > len(a) // 50, "half-way through Watch the board looks finished (%d of %d pixels differ)" %
          (differ, len(a)))
    watched = load_dump(os.path.join(work, "watched.json"))
    check("WatchButton" in [u["name"] for u in watched["ui"]], "the completion dialog did not come back after Watch")

    gifs = glob.glob(os.path.join(shared, ITEM + "-timelapse-*.gif"))
    pngs = [p for p in glob.glob(os.path.join(shared, ITEM + "-*.png")) if "-timelapse" not in p]
    check(len(gifs) == 1, "shared GIFs: %s" % os.listdir(shared) if os.path.isdir(shared) else "nothing shared")
    check(len(pngs) == 1, "shared PNGs: %s" % os.listdir(shared))
    with open(gifs[0], "rb") as f:
        head = f.read(6)
    check(head == b"GIF89a", "%s starts %r" % (gifs[0], head))
    check(png_size(pngs[0]) == (1024, 1024), "the clean PNG is %s" % (png_size(pngs[0]),))
    clean = read_png(pngs[0])
    heart = read_png(os.path.join(pictures, "colorImage_%s.png" % ITEM))
    for x, y in ((0, 0), (512, 512), (700, 300), (1023, 1023)):
        check(clean.pixel(x, y) == heart.pixel(x // 64, y // 64),
              "clean PNG pixel %d,%d is %s, the picture's %s" % (x, y, clean.pixel(x, y), heart.pixel(x // 64, y // 64)))

    before, found = load_dump(os.path.join(work, "before.json")), load_dump(os.path.join(work, "found.json"))
    check(found["board"]["cameraSize"] < before["board"]["cameraSize"] * 0.5,
          "find-next on the valley did not zoom in: camera %s -> %s" %
          (before["board"]["cameraSize"], found["board"]["cameraSize"]))

    # ---- the same scripts, headless ----
    # Half-way through Watch is left out: the playback's state is the one thing timed.
    headless_dir = os.path.join(work, "headless")
    os.makedirs(headless_dir)
    headless_shared = os.path.join(headless_dir, "shared")
    headless = Game(binary, headless_dir, game.config)
    headless.run("keyboard", lines, os.path.join(work, "data-headless"), env={"XDG_PICTURES_DIR": headless_shared})
    headless.run("find", find, os.path.join(work, "data-find-headless"), extra_args=["--picture"] + valley)
    for name in ("counts.json", "complete.json", "watched.json", "shared.json", "before.json", "found.json"):
        compare_dumps(load_dump(os.path.join(work, name)), load_dump(os.path.join(headless_dir, name)), name)
    for kind, window_file, pattern in (("GIF", gifs[0], ITEM + "-timelapse-*.gif"), ("PNG", pngs[0], ITEM + "-*.png")):
        found_files = [p for p in glob.glob(os.path.join(headless_shared, pattern))
                       if kind == "GIF" or "-timelapse" not in p]
        check(len(found_files) == 1, "headless shared %ss: %s" % (kind, found_files))
        with open(window_file, "rb") as a, open(found_files[0], "rb") as b:
            check(a.read() == b.read(), "the headless run's %s differs from the window's" % kind)

    if out:
        os.makedirs(out, exist_ok=True)
        for name in ("counts-and-progress.png", "find-next.png"):
            shutil.copy(os.path.join(work, name), os.path.join(out, name))
        # Frames after the first hold only what changed: whole frames first, then a few.
        whole = os.path.join(work, "coalesced.gif")
        subprocess.run(["convert", gifs[0], "-coalesce", whole], check=True)
        subprocess.run(["convert", "-delay", "60", whole + "[0,20,40,60,80,100,119]", "-resize", "240x240",
                        "-layers", "Optimize", os.path.join(out, "timelapse.gif")], check=True)


if __name__ == "__main__":
    sys.exit(main(body))
