#!/usr/bin/env python3
"""End to end: a photo made into a picture on the create screen, in a real window.

Adverts off. The script opens the Create tab, picks a photo made by the test, zooms and
drags it in the frame, drags the pixel-size slider and applies. The new picture "c1"
must open on the painting screen with the numbers in scan order of its saved colour
image (columns from the left, each from the bottom; white is no tile), a tile of
number 1 must paint, and back on the Create tab the list must hold c1, which the
preferences keep. The same script run --headless must end in the same state.

usage: create_e2e.py path/to/tesserae
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Game, VirtualDisplay, check, compare_dumps, find_window, load_dump, main, read_png,
                         to_bytes, ui_names, ui_rect, write_png)

ITEM = "c1"
WHITE = (255, 255, 255, 255)


def write_photo(path):
    """300 x 200: red, green over blue, yellow, and a white corner."""
    rows = []
    for y in range(200):
        row = []
        for x in range(300):
            if x < 100:
                c = (200, 40, 40, 255)
            elif x < 200:
                c = (40, 160, 60, 255) if y < 100 else (40, 60, 200, 255)
            elif y < 60:
                c = WHITE
            else:
                c = (240, 200, 40, 255)
            row.append(c)
        rows.append(row)
    write_png(path, rows)


def open_lines(photo):
    return [
        "wait 0.5",
        "click CreateTab",
        "wait 0.3",
        "pick " + photo,
        "click CreateButton",
        "wait 0.5",
        "screenshot framed.png",
        "dump framed.json",
    ]


def frame_lines(framed):
    """Zoom in, move the photo, pick coarser pixels, apply."""
    names = ui_names(framed)
    for name in ("CreateBackButton", "ApplyButton", "ZoomInButton", "ZoomOutButton", "PixelSizeSlider"):
        check(name in names, "no %s on the create screen: ui %s" % (name, names))
    apply, zoom, slider = (ui_rect(framed, n) for n in ("ApplyButton", "ZoomInButton", "PixelSizeSlider"))
    # The photo lies between the top bar and the zoom buttons.
    top, bottom = apply[1] + apply[3], zoom[1]
    tab = ui_rect(framed, "CreateTab")  # the last tab ends at the screen's right edge
    cx, cy = (tab[0] + tab[2]) / 2, (top + bottom) / 2
    sy = slider[1] + slider[3] / 2
    return [
        "click ZoomInButton",
        "wait 0.3",
        "screenshot zoomed.png",
        "drag %.1f %.1f %.1f %.1f 0.3" % (cx, cy, cx - 40, cy - 30),
        "drag %.1f %.1f %.1f %.1f 0.3" % (slider[0] + slider[2] / 2, sy, slider[0] + slider[2] * 0.3, sy),
        "wait 0.2",
        "click ApplyButton",
        "wait 0.5",
        "dump applied.json",
    ], (top, bottom)


def numbering(picture):
    """The palette as the game numbers it: first colour met scanning each column from
    the bottom, columns from the left; white and transparent pixels are no tiles.
    Returns (colours in number order, {number: [(x, y) from the bottom]})."""
    colours, tiles = [], {}
    for x in range(picture.width):
        for row in range(picture.height - 1, -1, -1):
            p = picture.pixel(x, row)
            if p[3] == 0 or p == WHITE:
                continue
            if p not in colours:
                colours.append(p)
            tiles.setdefault(colours.index(p) + 1, []).append((x, picture.height - 1 - row))
    return colours, tiles


def end_lines(tile):
    return [
        "tile %d %d" % tile,
        "wait 0.3",
        "dump painted.json",
        "click BackButton",
        "wait 0.5",
        "click CreateTab",
        "wait 0.3",
        "dump home.json",
    ]


def check_framing(folder, band, label):
    before, after = read_png(os.path.join(folder, "framed.png")), read_png(os.path.join(folder, "zoomed.png"))
    top, bottom = int(band[0]), int(band[1])
    a, b = before.region(0, top, before.width, bottom), after.region(0, top, after.width, bottom)
    changed = sum(1 for p, q in zip(a, b) if p != q)
    check(changed > len(a) // 20, "%s: the photo looks the same after ZoomInButton (%d of %d pixels changed)" %
          (label, changed, len(a)))


def check_applied(folder, data, label):
    applied = load_dump(os.path.join(folder, "applied.json"))
    b = applied["board"]
    check(applied["screen"] == "painting" and b and b["item"] == ITEM,
          "%s: after ApplyButton: screen %s, board item %s" % (label, applied["screen"], b and b["item"]))
    path = os.path.join(data, "colorImage_%s.png" % ITEM)
    check(os.path.exists(path), "%s: no %s in the data folder: %s" % (label, os.path.basename(path), os.listdir(data)))
    picture = read_png(path)
    check(picture.width == picture.height == b["size"],
          "%s: %s is %dx%d, the board %s" % (label, path, picture.width, picture.height, b["size"]))
    colours, tiles = numbering(picture)
    check([to_bytes(c) for c in b["colors"]] == colours,
          "%s: the board's numbers are not in scan order of the picture:\n board:   %s\n picture: %s" %
          (label, [to_bytes(c) for c in b["colors"]], colours))
    check(sum(len(t) for t in tiles.values()) == len(b["tileStatus"]),
          "%s: %d paintable pixels, %d tiles" % (label, sum(len(t) for t in tiles.values()), len(b["tileStatus"])))
    check(b["selectedNumber"] == 1, "%s: selected number %s on opening" % (label, b["selectedNumber"]))
    return applied, tiles


def check_end(folder, applied, label):
    painted = load_dump(os.path.join(folder, "painted.json"))
    b, was = painted["board"], applied["board"]
    check(b and b["item"] == ITEM, "%s: the board is %s after the tap" % (label, b and b["item"]))
    check(b["tileStatus"].count("1") == 1, "%s: tileStatus %s after painting one tile" % (label, b["tileStatus"]))
    check(b["numTiles"]["1"] == was["numTiles"]["1"] - 1 and b.get("errorTiles") == 0,
          "%s: numTiles %s (was %s), errorTiles %s" % (label, b["numTiles"], was["numTiles"], b.get("errorTiles")))

    home = load_dump(os.path.join(folder, "home.json"))
    check(home["screen"] == "home" and home["tab"] == 2 and home["createScreen"] is False,
          "%s: after Back and Create: screen %s, tab %s, createScreen %s" %
          (label, home["screen"], home["tab"], home["createScreen"]))
    check([c["itemName"] for c in home["create"]] == [ITEM], "%s: the create list holds %s" % (label, home["create"]))
    prefs = home["prefs"]
    check(prefs.get("mycreate_items", {}).get("value") == ITEM,
          "%s: mycreate_items is %s" % (label, prefs.get("mycreate_items")))
    check(prefs.get("last_create_item", {}).get("value") == 1,
          "%s: last_create_item is %s" % (label, prefs.get("last_create_item")))
    return home


def body(work):
    binary = os.path.abspath(sys.argv[1])
    config = os.path.join(work, "no-ads.json")
    with open(config, "w") as f:
        f.write('{"ads": {"enabled": false}}\n')
    photo = os.path.join(work, "photo.png")
    write_photo(photo)
    game = Game(binary, work, config)

    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        # A first run for the layout of the create screen.
        first = game.start("layout", open_lines(photo), os.path.join(work, "data-layout"), window=display)
        find_window(display, first)
        first.wait()
        framed = load_dump(os.path.join(work, "framed.json"))
        check(framed["screen"] == "home" and framed["createScreen"] is True,
              "CreateButton with a picked photo did not open the create screen: screen %s, createScreen %s" %
              (framed["screen"], framed["createScreen"]))
        framing, band = frame_lines(framed)

        # A second for the picture it makes: which tiles have number 1.
        data = os.path.join(work, "data-apply")
        run = game.start("apply", open_lines(photo) + framing, data, window=display)
        find_window(display, run)
        run.wait()
        check_framing(work, band, "window")
        applied, tiles = check_applied(work, data, "window")
        lines = open_lines(photo) + framing + end_lines(tiles[1][len(tiles[1]) // 2])

        data = os.path.join(work, "data-window")
        run = game.start("window", lines, data, window=display)
        find_window(display, run)
        run.wait()
    check_applied(work, data, "window")
    check_end(work, applied, "window")

    headless = os.path.join(work, "headless")
    os.makedirs(headless)
    data = os.path.join(work, "data-headless")
    Game(binary, headless, config).run("headless", lines, data)
    check_framing(headless, band, "headless")
    check_applied(headless, data, "headless")
    check_end(headless, applied, "headless")
    for name in ("framed.json", "applied.json", "painted.json", "home.json"):
        compare_dumps(load_dump(os.path.join(work, name)), load_dump(os.path.join(headless, name)), name)


if __name__ == "__main__":
    sys.exit(main(body))
