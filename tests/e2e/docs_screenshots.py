#!/usr/bin/env python3
"""Takes the screenshots in docs/screenshots/ from the game in a real window under
Xvfb, adverts off: painting.png (the house, a few numbers painted, zoomed in so the
numbers show), complete.png (the heart painted to the end, 0.5 s later), myworks.png
and library.png (the home screen's tabs afterwards), resized.png (the house being
painted, the window then resized from 540 x 960 to 960 x 600).

usage: docs_screenshots.py path/to/tesserae OUT_DIR
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Game, VirtualDisplay, check, find_window, load_dump, main, png_size, read_png, ui_rect,
                         xdotool)
from home_e2e import paint_lines

PAINTING_ITEM, PAINTED_NUMBERS, ZOOM_TO = "house", 6, 0.6
RESIZED = (960, 600)


def open_lines(item):
    return ["wait 0.5", "click Item_" + item, "wait 0.5"]


def run(game, display, work, name, lines):
    r = game.start(name, lines, os.path.join(work, "data-" + name), window=display)
    find_window(display, r)
    r.wait()


def body(work):
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pictures = os.path.join(os.path.dirname(binary), "assets", "pictures")
    game = Game.without_adverts(binary, work)
    os.makedirs(out, exist_ok=True)

    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        # The painting screen: the first numbers painted, then zoomed in.
        run(game, display, work, "house-open", open_lines(PAINTING_ITEM) + ["dump house.json"])
        house = load_dump(os.path.join(work, "house.json"))
        picture = read_png(os.path.join(pictures, "colorImage_%s.png" % PAINTING_ITEM))
        _, by_number = paint_lines(picture, house)
        painting = []
        for number in sorted(by_number)[:PAINTED_NUMBERS]:
            painting.append("click NumberButton_%d" % number)
            painting += ["tile %d %d" % t for t in by_number[number]]
        slider = ui_rect(house, "ZoomSlider")
        check(slider, "no ZoomSlider on the painting screen")
        y, left = slider[1] + slider[3] / 2, slider[0] + 20
        painting += ["click NumberButton_%d" % sorted(by_number)[PAINTED_NUMBERS],
                     "drag %.1f %.1f %.1f %.1f 0.4" % (left, y, left + ZOOM_TO * (slider[2] - 40), y),
                     "wait 0.5", "screenshot painting.png"]
        run(game, display, work, "painting", open_lines(PAINTING_ITEM) + painting)

        # The heart to the end, then the home screen's tabs.
        run(game, display, work, "heart-open", open_lines("heart") + ["dump heart.json"])
        heart = load_dump(os.path.join(work, "heart.json"))
        lines, _ = paint_lines(read_png(os.path.join(pictures, "colorImage_heart.png")), heart)
        lines = open_lines("heart") + lines + [
            "wait 0.5", "screenshot complete.png",
            "click CloseButton", "wait 0.5", "click BackButton", "wait 0.5",
            "click MyWorksTab", "wait 0.5", "screenshot myworks.png",
            "click LibraryTab", "wait 0.5", "screenshot library.png",
        ]
        run(game, display, work, "complete", lines)

        # The painting screen again, then the window resized to landscape while painting:
        # the board laid out again, whole and centred, the palette along the new bottom.
        lines = open_lines(PAINTING_ITEM) + painting[:-3] + [
            "key home", "wait 0.5", "dump ready.json", "waitfile resized", "wait 2", "screenshot resized.png"]
        r = game.start("resized", lines, os.path.join(work, "data-resized"), window=display)
        window = find_window(display, r)
        r.wait_for_file(os.path.join(work, "ready.json"))
        code, _ = xdotool(display, "windowsize", window, str(RESIZED[0]), str(RESIZED[1]))
        check(code == 0, "xdotool could not resize the window")
        open(os.path.join(work, "resized"), "w").close()  # the new size is queued for the game by now
        r.wait()
        check(png_size(os.path.join(work, "resized.png")) == RESIZED, "the window was not resized")

    for name in ("painting.png", "complete.png", "myworks.png", "library.png", "resized.png"):
        shutil.copyfile(os.path.join(work, name), os.path.join(out, name))
        print("wrote " + os.path.join(out, name))


if __name__ == "__main__":
    sys.exit(main(body))
