#!/usr/bin/env python3
"""End to end: from the home screen to a finished, shared picture, in a real window.

With the shipped configuration (adverts of the simulated network on), a script opens
the built-in heart from the library, closes the advert that the first open shows, and
paints every tile of the picture with its own number selected. The picture must be
complete with the completion dialog up; sharing must close it and save a PNG of the
screen under $XDG_PICTURES_DIR; back home, My works must list the heart as complete. The same
script run --headless must end in the same state.

usage: home_e2e.py path/to/tesserae
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Game, VirtualDisplay, check, compare_dumps, find_window, load_dump, main, read_png,
                         to_bytes, ui_names)

ITEM = "heart"


def open_lines():
    return [
        "wait 0.5",
        "click Item_%s" % ITEM,
        "wait 1",
        "click InterstitialCloseButton",  # the first open shows an interstitial
        "wait 0.5",
    ]


def paint_lines(picture, dump):
    """Every paintable pixel tapped, a number at a time, its button clicked first."""
    board = dump["board"]
    check(board and board["size"] == picture.width == picture.height,
          "board size %s, picture %dx%d" % (board and board["size"], picture.width, picture.height))
    numbers = {to_bytes(c): i + 1 for i, c in enumerate(board["colors"])}
    by_number = {}
    for row in range(picture.height):
        for x in range(picture.width):
            p = picture.pixel(x, row)
            if p[3] == 0 or p == (255, 255, 255, 255):
                continue  # not a tile
            check(p in numbers, "pixel %d,%d has colour %s, which the palette lacks: %s" % (x, row, p, numbers))
            by_number.setdefault(numbers[p], []).append((x, picture.height - 1 - row))
    check(sum(len(t) for t in by_number.values()) == len(board["tileStatus"]),
          "the picture has %d paintable pixels, the board %d tiles" %
          (sum(len(t) for t in by_number.values()), len(board["tileStatus"])))
    lines = []
    for number in sorted(by_number):
        lines.append("click NumberButton_%d" % number)
        lines += ["tile %d %d" % t for t in by_number[number]]
    return lines, by_number


def finish_lines():
    return [
        "wait 0.5",  # the completion zooms out in 0.3 s
        "screenshot complete.png",
        "dump complete.json",
        "click ShareButton",  # closes the dialog, then saves the screen
        "wait 0.5",
        "dump shared.json",
        "click BackButton",
        "wait 0.5",
        "click MyWorksTab",
        "wait 0.5",
        "screenshot myworks.png",
        "dump myworks.json",
        "click LibraryTab",
        "wait 0.5",
        "screenshot library.png",
        "dump library.json",
    ]


def check_run(folder, pictures, picture, by_number, label):
    done = load_dump(os.path.join(folder, "complete.json"))
    b = done["board"]
    check(done["screen"] == "painting" and b, "%s: not on the painting screen at the end: %s" % (label, done["screen"]))
    check(b["isGameComplete"] is True, "%s: not complete after every tile was painted: tileStatus %s" %
          (label, b["tileStatus"]))
    check(set(b["tileStatus"]) == {"1"}, "%s: unpainted tiles left: %s" % (label, b["tileStatus"]))
    check(all(v == 0 for v in b["numTiles"].values()), "%s: numTiles %s" % (label, b["numTiles"]))
    check(b.get("errorTiles") == 0, "%s: %s wrong paints" % (label, b.get("errorTiles")))
    check(done.get("completeDialog") is True, label + ": no completion dialog")
    check("ShareButton" in ui_names(done), "%s: no ShareButton in the ui list: %s" % (label, ui_names(done)))
    check(done["prefs"].get("item_status_" + ITEM, {}).get("value") == "complete",
          "%s: the item's status pref is %s" % (label, done["prefs"].get("item_status_" + ITEM)))

    shared = os.listdir(pictures) if os.path.isdir(pictures) else []
    check(len(shared) == 1 and shared[0].startswith("screenshot-") and shared[0].endswith(".png"),
          "%s: the share sheet saved %s in %s" % (label, shared, pictures))
    saved = read_png(os.path.join(pictures, shared[0]))
    check(saved.width == 540 and saved.height == 960, "%s: the shared picture is %dx%d" %
          (label, saved.width, saved.height))
    # It is taken once the dialog has gone: the whole finished picture, every tile in its
    # colour. A tile covers (540 / size)^2 pixels; a quarter of them are sampled.
    for number, tiles in by_number.items():
        colour = to_bytes(b["colors"][number - 1])
        seen = len(saved.matches(colour, 3, step=2))
        want = len(tiles) * (saved.width / picture.width) ** 2 / 4
        check(want * 0.8 <= seen <= want * 1.3, "%s: the shared picture shows colour %d at %d sampled pixels, "
              "expected about %d" % (label, number, seen, want))
    after = load_dump(os.path.join(folder, "shared.json"))
    check(after.get("completeDialog") is False and "ShareButton" not in ui_names(after),
          "%s: the completion dialog stays up after Share" % label)
    toast = after.get("toast", {})
    check("Saved to " + os.path.join(pictures, shared[0]) in [toast.get("message")] + toast.get("queue", []),
          "%s: no 'Saved to' toast after sharing: %s" % (label, toast))

    home = load_dump(os.path.join(folder, "myworks.json"))
    check(home["screen"] == "home" and home["tab"] == 1, "%s: after Back and My works: screen %s, tab %s" %
          (label, home["screen"], home["tab"]))
    works = [w for w in home["myWorks"] if w["itemName"] == ITEM]
    check(works and works[0]["itemStatus"] == "complete",
          "%s: My works lists %s" % (label, [(w["itemName"], w["itemStatus"]) for w in home["myWorks"]]))
    lib = load_dump(os.path.join(folder, "library.json"))
    check(lib["tab"] == 0, "%s: the library tab did not come back: tab %s" % (label, lib["tab"]))
    heart = [w for w in lib["library"] if w["itemName"] == ITEM]
    check(heart and heart[0]["itemStatus"] == "complete", "%s: the library's heart is %s" % (label, heart))


def body(work):
    binary = os.path.abspath(sys.argv[1])
    source = os.path.join(os.path.dirname(binary), "assets", "pictures", "colorImage_%s.png" % ITEM)
    check(os.path.exists(source), "no built-in picture at " + source)
    picture = read_png(source)
    game = Game(binary, work)

    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        # A first run for the picture's palette: which number each colour has.
        first = game.start("open", open_lines() + ["dump open.json"], os.path.join(work, "data-open"),
                           window=display)
        find_window(display, first)
        first.wait()
        opened = load_dump(os.path.join(work, "open.json"))
        check(opened["screen"] == "painting" and opened["board"] and opened["board"]["item"] == ITEM,
              "clicking Item_%s did not open it: screen %s" % (ITEM, opened["screen"]))
        check("InterstitialCloseButton" not in ui_names(opened), "the advert is still up after its close button")
        painting, by_number = paint_lines(picture, opened)
        lines = open_lines() + painting + finish_lines()

        pictures = os.path.join(work, "Pictures")
        run = game.start("window", lines, os.path.join(work, "data-window"), window=display,
                         env={"XDG_PICTURES_DIR": pictures})
        find_window(display, run)
        run.wait()
    check_run(work, pictures, picture, by_number, "window")

    headless = os.path.join(work, "headless")
    os.makedirs(headless)
    headless_pictures = os.path.join(work, "HeadlessPictures")
    Game(binary, headless).run("headless", lines, os.path.join(work, "data-headless"),
                               env={"XDG_PICTURES_DIR": headless_pictures})
    check_run(headless, headless_pictures, picture, by_number, "headless")
    for name in ("complete.json", "myworks.json", "library.json"):
        compare_dumps(load_dump(os.path.join(work, name)), load_dump(os.path.join(headless, name)), name)


if __name__ == "__main__":
    sys.exit(main(body))
