#!/usr/bin/env python3
"""End to end: a 256x256 picture painted to the end with the fill tool, in a real window.

The picture (made here) is a sky with an orange ring that cuts it in two, three green
squares, two purple pixels that touch only at a corner, and white corners that are no
tiles. B sent through the X server turns the fill tool on, and the script fills one
tile of each region: nine taps finish 65,392 tiles. Checked: a screenshot a few frames
after the big sky fill shows it spreading from the tapped tile (sky near it, grey far
off) and one after 0.3 s shows it whole; the final dump is complete, every tile
painted, with the tool stored on; the time-lapse file holds the fills. The same script
run --headless (B from the script) ends in the same state.

usage: fill_e2e.py path/to/tesserae
"""

import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Failure, Game, VirtualDisplay, check, compare_dumps, find_window, load_dump, main, near,
                         number_of, read_png, to_bytes, write_png, xdotool)

SIZE = 256
WHITE = (255, 255, 255, 255)
SKY = (90, 170, 230, 255)
ORANGE = (240, 160, 40, 255)
GREEN = (60, 170, 80, 255)
PURPLE = (150, 70, 190, 255)
GREEN_SQUARES = [(20, 20), (200, 30), (30, 200)]  # bottom-left corners, 20 on a side
PURPLE_PIXELS = [(128, 128), (129, 129)]  # diagonal neighbours: two regions
CORNER = 6  # white squares of this side in the four corners

# One tile of each region, by colour, in the order the script fills them.
OUTSIDE_SEED = (8, 128)  # the sky outside the ring: the big fill
SEEDS = [
    (SKY, [OUTSIDE_SEED, (110, 128)]),
    (ORANGE, [(128, 58)]),
    (GREEN, [(x + 5, y + 5) for x, y in GREEN_SQUARES]),
    (PURPLE, PURPLE_PIXELS),
]


def picture_color(x, y):
    """The test picture, y from the bottom as the script's `tile` counts it."""
    if min(x, SIZE - 1 - x) < CORNER and min(y, SIZE - 1 - y) < CORNER:
        return WHITE
    if (x, y) in PURPLE_PIXELS:
        return PURPLE
    for gx, gy in GREEN_SQUARES:
        if gx <= x < gx + 20 and gy <= y < gy + 20:
            return GREEN
    if 60 <= math.hypot(x - 128, y - 128) < 76:
        return ORANGE
    return SKY


def write_picture(path):
    write_png(path, [[picture_color(x, y) for x in range(SIZE)] for y in reversed(range(SIZE))])


def tile_count():
    return sum(picture_color(x, y) != WHITE for x in range(SIZE) for y in range(SIZE))


def script(layout, key_line):
    """The window run turns the tool on by B sent through the X server while it waits
    for the test's file; the headless run by the script's own key command."""
    lines = ["wait 0.3", "dump ready.json"] + key_line + ["wait 3", "dump on.json"]
    for color, seeds in SEEDS:
        lines.append("click NumberButton_%d" % number_of(layout, color))
        for seed in seeds:
            lines.append("tile %d %d" % seed)
            if seed == OUTSIDE_SEED:
                # The tap's frame and four more: about a quarter of the sky shows.
                lines += ["frames 4", "screenshot spreading.png", "dump spreading.json", "wait 0.35",
                          "screenshot spread.png"]
    lines += ["wait 1", "dump done.json"]
    return lines


def sky_pixels(shot):
    return list(shot.matches(SKY, 3))


def body(work):
    binary = os.path.abspath(sys.argv[1])
    picture = os.path.join(work, "fill.png")
    write_picture(picture)
    game = Game.without_adverts(binary, work)
    pic = ["--picture", picture]
    tiles = tile_count()

    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        layout_run = game.start("layout", ["wait 0.3", "dump layout.json"], os.path.join(work, "data-layout"),
                                window=display, extra_args=pic)
        layout_run.wait()
        layout = load_dump(os.path.join(work, "layout.json"))
        check(layout["screen"] == "painting", "--picture did not open the painting screen: " + layout["screen"])
        check(len(layout["board"]["colors"]) == 4, "palette %s, expected 4 colours" % layout["board"]["colors"])
        check(len(layout["board"]["tileStatus"]) == tiles, "%d tiles, expected %d (white is no tile)" %
              (len(layout["board"]["tileStatus"]), tiles))
        check(any(u["name"] == "FillToolButton" for u in layout["ui"]), "no FillToolButton on the painting screen")

        data = os.path.join(work, "data-window")
        run = game.start("window", script(layout, ["waitfile keyed"]), data, window=display, extra_args=pic)
        window = find_window(display, run)
        run.wait_for_file(os.path.join(work, "ready.json"))
        code, _ = xdotool(display, "key", "--window", window, "b")
        check(code == 0, "xdotool could not send B to the window")
        open(os.path.join(work, "keyed"), "w").close()  # the key is queued for the game by now
        run.wait()

    on = load_dump(os.path.join(work, "on.json"))
    check(on["prefs"].get("fill_tool_enabled", {}).get("value") == 1,
          "B sent through the X server did not turn the fill tool on: %s" % on["prefs"].get("fill_tool_enabled"))

    # ---- spreading, then whole ----
    spreading, spread = read_png(os.path.join(work, "spreading.png")), read_png(os.path.join(work, "spread.png"))
    early, late = sky_pixels(spreading), sky_pixels(spread)
    check(late, "spread.png: no sky on the board 0.35 s after the fill")
    check(0 < len(early) < 0.6 * len(late), "spreading.png: %d sky pixels four frames after the fill, %d once whole: "
          "the fill did not spread over frames" % (len(early), len(late)))
    # The early ones lie near the tapped tile: the left edge, where the seed is.
    early_x = sum(x for x, _ in early) / len(early)
    late_x = sum(x for x, _ in late) / len(late)
    check(early_x < late_x - 40, "spreading.png: the sky shown first is not round the tapped tile "
          "(mean x %.0f, whole %.0f)" % (early_x, late_x))
    d = load_dump(os.path.join(work, "spreading.json"))
    outside = sum(1 for c in d["board"]["tileStatus"] if c == "1")
    check(outside > 0.5 * tiles, "spreading.json: %d tiles painted after the big fill: the model waits for the "
          "animation" % outside)

    # ---- the end ----
    done = load_dump(os.path.join(work, "done.json"))
    b = done["board"]
    check(b["isGameComplete"] is True, "done.json: the picture is not complete after the fills")
    check(b["tileStatus"] == "1" * tiles, "done.json: %d of %d tiles painted" %
          (b["tileStatus"].count("1"), tiles))
    check(all(v == 0 for v in b["numTiles"].values()), "done.json: numTiles %s" % b["numTiles"])
    check(done["prefs"].get("item_status_file_fill", {}).get("value") == "complete",
          "done.json: item_status_file_fill is %s" % done["prefs"].get("item_status_file_fill"))
    recording = os.path.join(data, "file_fill.timelapse")
    check(os.path.exists(recording) and os.path.getsize(recording) > tiles // 8,
          "no time-lapse recording of the fills (%s)" % recording)

    # ---- the same script, headless ----
    headless_dir = os.path.join(work, "headless")
    os.makedirs(headless_dir)
    Game(binary, headless_dir, game.config).run("headless", script(layout, ["key b"]), os.path.join(work, "data-headless"),
                                           extra_args=pic)
    for name in ("spreading.json", "done.json"):
        compare_dumps(load_dump(os.path.join(work, name)), load_dump(os.path.join(headless_dir, name)), name)


if __name__ == "__main__":
    sys.exit(main(body))
