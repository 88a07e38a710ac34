#!/usr/bin/env python3
"""End to end: a real window resized on the home screen and while painting.

Adverts off. The game starts at 540 x 960. On the home screen the window is resized
to 960 x 600: the library grid must take its columns from the new width (7 at 3072
canvas units) and keep every cell inside the window. Then the house is opened and the
window resized to 600 x 900: the board must be laid out as a fresh open at that size
lays it out (the same camera size and position, the same palette buttons, checked
against a --headless run at 600 x 900), the palette along the bottom edge, and the
whole picture centred in the screenshot.

usage: resize_e2e.py path/to/tesserae
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Game, VirtualDisplay, check, find_window, load_dump, main, png_size, read_png, xdotool

WIDE, TALL = (960, 600), (600, 900)
BACKGROUND = (245, 245, 247)  # the board camera's clear colour


def rects(dump, prefix):
    return {u["name"]: u["rect"] for u in dump["ui"] if u["name"].startswith(prefix)}


def body(work):
    binary = os.path.abspath(sys.argv[1])
    game = Game.without_adverts(binary, work)
    path = lambda name: os.path.join(work, name)  # noqa: E731

    with VirtualDisplay(path("xvfb.log")) as display:
        run = game.start("window", [
            "wait 0.5", "dump %s" % path("home-ready.json"), "waitfile %s" % path("home-resized"), "wait 2",
            "dump %s" % path("home.json"), "click Item_house", "wait 1", "dump %s" % path("board-ready.json"),
            "waitfile %s" % path("board-resized"), "wait 2",
            "dump %s" % path("board.json"), "screenshot %s" % path("board.png"),
        ], path("data-window"), window=display)
        window = find_window(display, run)
        for screen, size in (("home", WIDE), ("board", TALL)):
            run.wait_for_file(path(screen + "-ready.json"))
            code, _ = xdotool(display, "windowsize", window, str(size[0]), str(size[1]))
            check(code == 0, "xdotool could not resize the window")
            open(path(screen + "-resized"), "w").close()  # the new size is queued for the game by now
        run.wait()
    game.run("fresh", ["wait 0.5", "click Item_house", "wait 1", "dump %s" % path("fresh.json")],
             path("data-fresh"), size="%dx%d" % TALL)

    # The home grid: columns from the new width, every cell inside the window.
    items = rects(load_dump(path("home.json")), "Item_")
    check(items, "no library items on the home screen")
    first_row = min(r[1] for r in items.values())
    columns = sum(1 for r in items.values() if abs(r[1] - first_row) < 1)
    check(columns == 7, "the library has %d columns at %d px wide; 7 expected" % (columns, WIDE[0]))
    for name, (x, y, w, h) in items.items():
        check(x >= -0.5 and x + w <= WIDE[0] + 0.5, "%s at x %.1f..%.1f leaves the window" % (name, x, x + w))

    # The board: laid out as a fresh open at the new size.
    board, fresh = load_dump(path("board.json")), load_dump(path("fresh.json"))
    check(png_size(path("board.png")) == TALL, "the window was not resized to %s" % (TALL,))
    for key in ("cameraSize", "zoom"):
        check(abs(board["board"][key] - fresh["board"][key]) < 1e-3,
              "%s %s after the resize, %s in a fresh open" % (key, board["board"][key], fresh["board"][key]))
    for a, b in zip(board["board"]["cameraPosition"], fresh["board"]["cameraPosition"]):
        check(abs(a - b) < 1e-3, "camera at %s after the resize, %s in a fresh open" %
              (board["board"]["cameraPosition"], fresh["board"]["cameraPosition"]))
    buttons, fresh_buttons = rects(board, "NumberButton_"), rects(fresh, "NumberButton_")
    check(buttons.keys() == fresh_buttons.keys(), "palette buttons %s, fresh %s" % (sorted(buttons), sorted(fresh_buttons)))
    for name in buttons:
        check(all(abs(p - q) < 0.6 for p, q in zip(buttons[name], fresh_buttons[name])),
              "%s at %s after the resize, %s in a fresh open" % (name, buttons[name], fresh_buttons[name]))
    bottom = max(y + h for _, y, _, h in buttons.values())
    check(abs(bottom - TALL[1]) < 1, "the palette ends at y %.1f, the window at %d" % (bottom, TALL[1]))

    # The whole picture centred between the window's sides.
    shot = read_png(path("board.png"))
    top = min(y for _, y, _, _ in buttons.values())
    xs = [x for x, y in shot.matches(BACKGROUND, 255, y0=120, y1=int(top) - 5, step=2)
          if any(abs(a - b) > 6 for a, b in zip(shot.pixel(x, y)[:3], BACKGROUND))]
    check(xs, "no picture on the board")
    centre = (min(xs) + max(xs)) / 2
    check(abs(centre - TALL[0] / 2) < 4, "the picture spans x %d..%d: not centred" % (min(xs), max(xs)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(body))
