#!/usr/bin/env python3
"""End to end: a picture of our own on the painting screen, in a real window.

The game opens a 16x16 picture made here (three colours and white corners) with
--picture and adverts off, and a script selects a number, paints two tiles of it and
one tile of another number, and drags the zoom slider. The screenshots must show the
painted colour, the wrong paint's tint and the numbers (the tiles are big enough for
them before zooming); the dump
must count what was painted. The real window is checked through X as well: its title
and size, its pixels against the game's own screenshot, and a click sent through the X
server. The same script run --headless must give the same dumps.

usage: painting_e2e.py path/to/tesserae
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Failure, Game, VirtualDisplay, check, compare_dumps, find_window, load_dump, main, near,
                         number_of, png_size, read_png, to_bytes, ui_rect, write_png, xdotool)

SIZE = 16
WHITE = (255, 255, 255, 255)
ORANGE = (240, 160, 40, 255)
SKY = (90, 170, 230, 255)
GREEN = (140, 210, 110, 255)
CORNERS = {(0, 0), (SIZE - 1, 0), (0, SIZE - 1), (SIZE - 1, SIZE - 1)}

# Two tiles of the selected colour with an unpainted one of the same colour between
# them (its number is what zooming must reveal), then a wrong paint right of them and
# an untouched tile of that colour beside it, all in the middle row of the picture.
PAINT_1, BETWEEN, PAINT_2, WRONG, BESIDE_WRONG = (5, 8), (6, 8), (7, 8), (8, 8), (9, 8)
ZOOM_TO = 0.6  # slider value dragged to
ERROR_ALPHA = 0.45  # a wrong paint shows its colour at this opacity over the tile


def picture_color(x, y):
    """The test picture, y from the bottom as the script's `tile` counts it."""
    if (x, y) in CORNERS:
        return WHITE  # not a tile
    if y < 4:
        return GREEN
    return ORANGE if x < SIZE // 2 else SKY


def write_picture(path):
    write_png(path, [[picture_color(x, y) for x in range(SIZE)] for y in reversed(range(SIZE))])


def tile_index(x, y):
    """A tile's place in tileStatus: picture columns left to right, each from the
    bottom, white pixels skipped."""
    i = 0
    for cx in range(SIZE):
        for cy in range(SIZE):
            if (cx, cy) == (x, y):
                return i
            if picture_color(cx, cy) != WHITE:
                i += 1
    raise ValueError((x, y))


def tile_count():
    return sum(picture_color(x, y) != WHITE for x in range(SIZE) for y in range(SIZE))


def board_area(layout):
    """Screen rows between the top bar and the palette bar."""
    back = ui_rect(layout, "BackButton")
    buttons = [u["rect"] for u in layout["ui"] if u["name"].startswith("NumberButton_")]
    check(back and buttons, "the painting screen has no back button or palette buttons: %s" % layout["ui"])
    return int(back[1] + back[3]) + 20, int(min(r[1] for r in buttons)) - 2


def painted_runs(shot, rows, color):
    """The boxes (x0, y0, x1, y1) of the pixels of `color` in `rows`, one a run of
    columns: the two painted tiles of one row are two runs."""
    columns = {}
    for x, y in shot.matches(color, 3, *rows):
        lo, hi = columns.get(x, (y, y))
        columns[x] = (min(lo, y), max(hi, y))
    runs, start = [], None
    for x in range(shot.width + 1):
        if x in columns and start is None:
            start = x
        elif x not in columns and start is not None:
            ys = [columns[c] for c in range(start, x)]
            runs.append((start, min(a for a, _ in ys), x, max(b for _, b in ys) + 1))
            start = None
    return runs


class Grid:
    """Where the tiles of one screenshot are, from the two painted tiles."""

    def __init__(self, shot, rows, label):
        runs = painted_runs(shot, rows, ORANGE)
        check(len(runs) == 2, "%s: expected the two painted tiles as two orange boxes, found %s" % (label, runs))
        (a0, ay0, a1, ay1), (b0, _, b1, _) = runs
        self.pitch = ((b0 + b1) / 2 - (a0 + a1) / 2) / (PAINT_2[0] - PAINT_1[0])
        self.width = a1 - a0
        check(self.pitch > 8 and abs(self.width - (ay1 - ay0)) <= 2,
              "%s: the painted tiles are not square boxes: %s" % (label, runs))
        self.x0, self.y0 = (a0 + a1) / 2 - PAINT_1[0] * self.pitch, (ay0 + ay1) / 2 + PAINT_1[1] * self.pitch

    def centre(self, tile):
        return round(self.x0 + tile[0] * self.pitch), round(self.y0 - tile[1] * self.pitch)

    def inside(self, shot, tile, fraction=0.6):
        """The middle `fraction` of a tile's pixels."""
        cx, cy = self.centre(tile)
        h = int(self.width * fraction / 2)
        return shot.region(cx - h, cy - h, cx + h + 1, cy + h + 1)


def median(pixels):
    return tuple(sorted(p[i] for p in pixels)[len(pixels) // 2] for i in range(3))


def luminance(p):
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]


def text_pixels(pixels):
    """Pixels well darker than the tile's own colour: a digit's strokes."""
    base = luminance(median(pixels))
    return sum(1 for p in pixels if luminance(p) < base - 50)


def script(layout, selected):
    slider = ui_rect(layout, "ZoomSlider")
    check(slider, "no ZoomSlider in the painting screen's ui list")
    # The handle slides over the slider's width less 20 px each side.
    left = slider[0] + 20
    y = slider[1] + slider[3] / 2
    to = left + ZOOM_TO * (slider[2] - 40)
    return [
        "wait 0.3",
        "screenshot plain.png",
        "click NumberButton_%d" % selected,
        "tile %d %d" % PAINT_1,
        "tile %d %d" % PAINT_2,
        "tile %d %d" % WRONG,
        "wait 0.3",
        "screenshot painted.png",
        "dump painted.json",
        "drag %.1f %.1f %.1f %.1f 0.4" % (left, y, to, y),
        "wait 0.4",
        "screenshot zoomed.png",
        "dump zoomed.json",
        # The window test clicks a palette button through the X server meanwhile, then
        # makes this file; the click is queued for the game by then.
        "waitfile clicked",
        "wait 0.2",
        "dump real.json",
    ]


def check_painted_dump(d, label, selected, counts):
    b = d.get("board")
    check(d["screen"] == "painting" and b, "%s: not on the painting screen: %s" % (label, d.get("screen")))
    check(b["item"] == "file_picture" and b["size"] == SIZE, "%s: board item/size %s %s" % (label, b["item"], b["size"]))
    check(b["selectedNumber"] == selected,
          "%s: selectedNumber %s, expected %d" % (label, b["selectedNumber"], selected))
    expected = ["0"] * tile_count()
    expected[tile_index(*PAINT_1)] = expected[tile_index(*PAINT_2)] = "1"
    check(b["tileStatus"] == "".join(expected),
          "%s: tileStatus\n %s, expected\n %s" % (label, b["tileStatus"], "".join(expected)))
    want = dict(counts)
    want[str(selected)] -= 2
    check(b["numTiles"] == want, "%s: numTiles %s, expected %s" % (label, b["numTiles"], want))
    check(b["isGameComplete"] is False, label + ": complete after three taps")
    check(b.get("errorTiles") == 1, "%s: %s error tiles, expected 1" % (label, b.get("errorTiles")))


def body(work):
    binary = os.path.abspath(sys.argv[1])
    picture = os.path.join(work, "picture.png")
    write_picture(picture)
    game = Game.without_adverts(binary, work)
    pic = ["--picture", picture]

    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        # A first run for the layout: where the slider and the palette buttons are.
        # It stays open until its window is measured: quitting first would leave nothing to measure.
        layout_run = game.start("layout", ["wait 0.3", "dump layout.json", "waitfile measured"],
                                os.path.join(work, "data-layout"), window=display, extra_args=pic)
        window = find_window(display, layout_run)
        code, geometry = xdotool(display, "getwindowgeometry", window)
        open(os.path.join(work, "measured"), "w").close()
        check(code == 0 and "540x960" in geometry, "the window is not 540x960: " + geometry)
        layout_run.wait()
        layout = load_dump(os.path.join(work, "layout.json"))
        check(layout["screen"] == "painting", "--picture did not open the painting screen: " + layout["screen"])
        counts = layout["board"]["numTiles"]
        selected, other = number_of(layout, ORANGE), number_of(layout, SKY)
        green = number_of(layout, GREEN)
        expected_counts = {str(selected): 95, str(other): 95, str(green): 62}
        check(counts == expected_counts, "numTiles %s, expected %s (white is no tile)" % (counts, expected_counts))
        check(layout["board"]["tileStatus"] == "0" * tile_count(), "a fresh board has painted tiles")
        check(ui_rect(layout, "AdInterstitial") is None, "an advert shows with adverts off")

        lines = script(layout, selected)
        run = game.start("window", lines, os.path.join(work, "data-window"), window=display, extra_args=pic)
        window = find_window(display, run)
        run.wait_for_file(os.path.join(work, "zoomed.json"))
        grab = os.path.join(work, "x-window.png")
        grabbed = shutil.which("import") and subprocess.run(
            ["import", "-window", window, "-depth", "8", "PNG32:" + grab], env=dict(os.environ, DISPLAY=display.name),
            capture_output=True, timeout=60).returncode == 0
        zoomed_dump = load_dump(os.path.join(work, "zoomed.json"))
        button = ui_rect(zoomed_dump, "NumberButton_%d" % other)
        check(button, "no NumberButton_%d on the painting screen" % other)
        code, _ = xdotool(display, "mousemove", "--window", window, str(int(button[0] + button[2] / 2)),
                          str(int(button[1] + button[3] / 2)), "click", "1")
        check(code == 0, "xdotool could not click the window")
        open(os.path.join(work, "clicked"), "w").close()
        run.wait()

    # ---- the dumps ----
    painted = load_dump(os.path.join(work, "painted.json"))
    zoomed = load_dump(os.path.join(work, "zoomed.json"))
    check_painted_dump(painted, "painted.json", selected, counts)
    check_painted_dump(zoomed, "zoomed.json", selected, counts)
    check(painted["board"]["zoom"] == 0, "zoom %s before the slider moved" % painted["board"]["zoom"])
    check(abs(zoomed["board"]["zoom"] - ZOOM_TO) < 0.05, "zoom %s after dragging the slider to %s" %
          (zoomed["board"]["zoom"], ZOOM_TO))
    check(zoomed["board"]["cameraSize"] < painted["board"]["cameraSize"] * 0.85,
          "the camera did not come closer: size %s -> %s" % (painted["board"]["cameraSize"],
                                                            zoomed["board"]["cameraSize"]))
    real = load_dump(os.path.join(work, "real.json"))
    check(real["board"]["selectedNumber"] == other,
          "a click sent through the X server did not select number %d (selectedNumber %s)" %
          (other, real["board"]["selectedNumber"]))

    # ---- the pixels ----
    rows = board_area(layout)
    plain = read_png(os.path.join(work, "plain.png"))
    shot = read_png(os.path.join(work, "painted.png"))
    close = read_png(os.path.join(work, "zoomed.png"))
    check(shot.width == 540 and shot.height == 960, "screenshot is %dx%d" % (shot.width, shot.height))
    check(not painted_runs(plain, rows, ORANGE), "orange shows on the board before any paint")
    grid, zgrid = Grid(shot, rows, "painted.png"), Grid(close, rows, "zoomed.png")
    check(zgrid.pitch > grid.pitch * 1.2, "tiles did not grow on zooming: %.1f -> %.1f px" % (grid.pitch, zgrid.pitch))

    for tile in (PAINT_1, PAINT_2):
        for g, s, label in ((grid, shot, "painted.png"), (zgrid, close, "zoomed.png")):
            inner = g.inside(s, tile, 0.8)
            check(all(near(p, ORANGE, 3) for p in inner),
                  "%s: painted tile %s is not all orange (no number on it): median %s" % (label, tile, median(inner)))

    base = median(grid.inside(shot, BESIDE_WRONG))
    wrong = median(grid.inside(shot, WRONG))
    want = tuple(ERROR_ALPHA * o + (1 - ERROR_ALPHA) * b for o, b in zip(ORANGE, base))
    check(near(wrong, want, 14), "the wrong paint at %s shows %s; expected orange at %.0f%% over %s, about %s" %
          (WRONG, wrong, ERROR_ALPHA * 100, base, tuple(round(v) for v in want)))
    check(not near(wrong, base, 20), "the wrong paint's tile looks untouched: %s" % (wrong,))

    # A 16x16 picture's tiles are about 30 pixels wide at the whole-picture zoom: big
    # enough for their numbers before any zoom.
    for label, g, s in (("plain.png", grid, plain), ("painted.png", grid, shot)):
        inner = g.inside(s, BETWEEN)
        check(text_pixels(inner) >= len(inner) // 50,
              "%s: the unpainted tile %s shows no number at the whole-picture zoom (%d dark pixels)" %
              (label, BETWEEN, text_pixels(inner)))
    for tile in (BETWEEN, BESIDE_WRONG):
        inner = zgrid.inside(close, tile)
        dark = text_pixels(inner)
        check(dark >= len(inner) // 50, "zoomed.png: no number on the unpainted tile %s (%d dark pixels of %d)" %
              (tile, dark, len(inner)))

    if grabbed:
        x_shot = read_png(grab)
        check((x_shot.width, x_shot.height) == (540, 960), "the X window grab is %dx%d" % (x_shot.width, x_shot.height))
        for tile in (PAINT_1, WRONG, BESIDE_WRONG):
            cx, cy = zgrid.centre(tile)
            check(near(x_shot.pixel(cx, cy), close.pixel(cx, cy), 3),
                  "the window on the X server shows %s at tile %s, the game's screenshot %s" %
                  (x_shot.pixel(cx, cy), tile, close.pixel(cx, cy)))
    else:
        print("note: ImageMagick's import is missing; the X window's pixels are not compared")

    # ---- the same script, headless ----
    headless_dir = os.path.join(work, "headless")
    os.makedirs(headless_dir)
    open(os.path.join(headless_dir, "clicked"), "w").close()  # nobody clicks here
    Game(binary, headless_dir, game.config).run("headless", lines, os.path.join(work, "data-headless"), extra_args=pic)
    for name in ("painted.json", "zoomed.json"):
        compare_dumps(load_dump(os.path.join(work, name)), load_dump(os.path.join(headless_dir, name)), name)
    for name in ("painted.png", "zoomed.png"):
        check(png_size(os.path.join(work, name)) == png_size(os.path.join(headless_dir, name)),
              name + ": the headless screenshot has another size")


if __name__ == "__main__":
    sys.exit(main(body))
