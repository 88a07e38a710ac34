#!/usr/bin/env python3
"""Every screen at every shape a player has: the home screen, the settings dialog (and
the accessibility one over it), the board, the keyboard help, the create screen and the completion dialog, in the game's
own headless renderer (real font metrics), at a phone in portrait and in landscape, a
tablet, a desktop, a small window and a small phone-sized window. For each dump:

- no text runs past its box (it wraps, shrinks, or as a last resort is cut);
- every control the player can reach is inside the screen and its safe area;
- touch areas are at least 44 CSS pixels a side on a touch screen, 32 with a mouse;
- no two controls overlap or sit closer than 8 CSS pixels;
- a toast on screen covers no control and stays inside the safe area;
- controls that need a keyboard are offered only where there is one;
- on the board, four-digit counts of tiles left fit their palette swatches, clear of
  the rounded corner and the selection ring (a picture with such counts, opened
  straight on the board).

A control that a dialog covers is not reachable and not checked; one in a scroll view
is checked by what shows through its viewport.

usage: layout_test.py path/to/tesserae [--screenshots DIR]
  --screenshots DIR   also save each screen of the five documented shapes as
                      DIR/SHAPE-SCREEN.png
"""

import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from e2e_support import read_png  # noqa: E402
from home_e2e import paint_lines  # noqa: E402
from cli_support import write_png  # noqa: E402

# name, size, pixel ratio, touch
SHAPES = [
    ("phone-portrait", (1080, 1920), 3, True),
    ("phone-landscape", (2532, 1170), 3, True),
    ("tablet", (2732, 2048), 2, True),
    ("desktop", (1280, 800), 1, False),
    ("small-window", (540, 960), 1, False),
    ("small-phone-window", (360, 640), 1, False),
]
DOCUMENTED = ("phone-portrait", "phone-landscape", "tablet", "desktop", "small-window")
SCREENS = ("home", "settings", "accessibility", "board", "keyboard-help", "create", "complete", "counts")
KEYBOARD_ONLY = ("KeysHelpButton",)
# Where the palette down the right side leaves the picture larger than along the bottom.
SIDE_PALETTE = ("phone-landscape", "tablet", "desktop")
CLOSEST_TILE_CSS = 40
GAP_CSS = 8
COUNT_INSET_CSS = 6.5  # a count's lines from its cell's top and right edges: the selection ring's inner edge
SLACK = 0.5  # screen pixels of rounding


def rect_inside(r, outer):
    return (r[0] >= outer[0] - SLACK and r[1] >= outer[1] - SLACK and r[0] + r[2] <= outer[0] + outer[2] + SLACK
            and r[1] + r[3] <= outer[1] + outer[3] + SLACK)


def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return [x0, y0, max(0, x1 - x0), max(0, y1 - y0)]


def gap(a, b):
    """Distance between two rects; negative when they overlap."""
    dx = max(b[0] - (a[0] + a[2]), a[0] - (b[0] + b[2]))
    dy = max(b[1] - (a[1] + a[3]), a[1] - (b[1] + b[3]))
    if dx < 0 and dy < 0:
        return max(dx, dy)
    return max(dx, dy, 0) if (dx < 0) != (dy < 0) else (dx * dx + dy * dy) ** 0.5


def problems(dump, keyboard):
    out = []
    ratio = dump["pixelRatio"]
    width, height = dump["screenSize"]
    screen = [0, 0, width, height]
    safe = dump.get("safeArea", screen)
    touch = dump["mobile"]
    least = (44 if touch else 32) * ratio

    for t in dump["texts"]:
        box = t["box"]
        shown = intersect(box, t["clip"]) if "clip" in t else box
        if shown[2] <= 0 or shown[3] <= 0:
            continue  # scrolled out of sight
        if not t["fits"]:
            out.append("text %r (%s) does not fit its box %s: drawn as %r" % (t["text"], t["name"], box, t["lines"]))
        if shown == box and not rect_inside(box, screen):
            out.append("text %r (%s) at %s is off the screen" % (t["text"], t["name"], box))

    controls = []
    for u in dump["ui"]:
        if not u.get("reachable") or u["rect"][2] <= 0 or u["rect"][3] <= 0:
            continue
        r = u["rect"]
        shown = intersect(r, u["clip"]) if "clip" in u else r
        if shown[2] <= 0 or shown[3] <= 0:
            continue
        whole = shown == r
        if u["name"] in KEYBOARD_ONLY and not keyboard:
            out.append("%s is offered without a keyboard" % u["name"])
        if whole and not rect_inside(r, safe):
            out.append("%s at %s is outside the screen's safe area %s" % (u["name"], r, safe))
        if whole and (r[2] < least - SLACK or r[3] < least - SLACK):
            out.append("%s is %.0f x %.0f CSS px, under %d" % (u["name"], r[2] / ratio, r[3] / ratio, least / ratio))
        controls.append((u["name"], shown, r, u.get("grid"), u.get("clip") if not whole else None))

    # A toast is up for seconds: it may lie over a surface (the board, a dialog's
    # backdrop), never over a control a player may reach for meanwhile.
    toast = dump.get("toast") or {}
    if toast.get("message") and "rect" in toast:
        t = toast["rect"]
        if not rect_inside(t, safe):
            out.append("the toast %s is outside the safe area %s" % (t, safe))
        for name, shown, r, _, _ in controls:
            if not rect_inside(t, r) and gap(t, shown) < 0:
                out.append("the toast %s covers %s %s" % (t, name, shown))

    # Pairs: a control that holds another (a card and its Watch button, a backdrop that
    # closes a dialog) is a surface, not a neighbour; the cells of one grid are one
    # keypad; and a control cut by its scroll view's edge is not near what lies
    # outside that view.
    for i in range(len(controls)):
        for j in range(i + 1, len(controls)):
            (na, a, ra, ga, ca), (nb, b, rb, gb, cb) = controls[i], controls[j]
            if rect_inside(ra, rb) or rect_inside(rb, ra):
                continue
            if ga is not None and ga == gb:
                continue
            if (ca and not rect_inside(b, ca)) or (cb and not rect_inside(a, cb)):
                continue
            d = gap(a, b)
            if d < GAP_CSS * ratio - SLACK:
                what = "overlap" if d < 0 else "are %.1f CSS px apart" % (d / ratio)
                out.append("%s %s and %s %s %s" % (na, a, nb, b, what))
    return out


def board_problems(name, dump):
    """The painting screen's palette where it leaves the picture larger (down the right
    side, from under the top bar, or along the bottom edge), and the closest zoom's
    tile large enough to aim a finger at."""
    out = []
    board = dump.get("board") or {}
    width, height = dump["screenSize"]
    side = name in SIDE_PALETTE
    where = {True: "down the right side", False: "along the bottom"}
    if board.get("paletteSide") != side:
        out.append("the palette runs %s, not %s" % (where[bool(board.get("paletteSide"))], where[side]))
    views = [u["clip"] for u in dump["ui"] if u["name"].startswith("NumberButton_") and "clip" in u]
    if views:
        v = views[0]
        if side and (abs(v[0] + v[2] - width) > 1 or abs(v[1] + v[3] - height) > 1 or v[0] < width / 2):
            out.append("the palette %s is not %s" % (v, where[side]))
        if not side and (abs(v[1] + v[3] - height) > 1 or v[2] < width - 1):
            out.append("the palette %s is not %s" % (v, where[side]))
    closest = board.get("closestTileCssPx", 0)
    if closest < CLOSEST_TILE_CSS - 0.01:
        out.append("the closest zoom shows a tile of %.1f CSS px, under %d" % (closest, CLOSEST_TILE_CSS))
    return out


def count_problems(dump):
    """Each palette count's lines inside its cell, COUNT_INSET_CSS from the top and
    right edges, and at least one of four digits to show it is the long case."""
    out = []
    ratio = dump["pixelRatio"]
    inset = COUNT_INSET_CSS * ratio - SLACK
    cells = [u["rect"] for u in dump["ui"] if u["name"].startswith("NumberButton_")]
    counts = [t for t in dump["texts"] if t["name"] == "Count" and "block" in t]
    if not any(len(t["text"]) >= 4 for t in counts):
        out.append("no four-digit count on the palette: %s" % [t["text"] for t in counts])
    for t in counts:
        b = t["block"]
        centre = (b[0] + b[2] / 2, b[1] + b[3] / 2)
        cell = next((c for c in cells if c[0] <= centre[0] <= c[0] + c[2] and c[1] <= centre[1] <= c[1] + c[3]), None)
        if cell is None:
            continue  # its swatch scrolled out of the view
        if not t["fits"]:
            out.append("count %r does not fit its box: %r" % (t["text"], t["lines"]))
        if (b[1] < cell[1] + inset or b[0] + b[2] > cell[0] + cell[2] - inset or b[0] < cell[0] + inset):
            out.append("count %r at %s is within %.1f CSS px of its cell %s's edge" % (t["text"], b, COUNT_INSET_CSS, cell))
    return out


def visit_script(work, shape, keyboard, photo, screenshots):
    """The whole tour as one script: a dump (and a screenshot) a screen."""
    name = shape[0]
    lines = []

    def stop(screen):
        lines.append("dump %s" % os.path.join(work, "%s-%s.json" % (name, screen)))
        if screenshots:
            lines.append("screenshot %s" % os.path.join(screenshots, "%s-%s.png" % (name, screen)))

    lines += ["wait 0.5"]
    stop("home")
    lines += ["click SettingsButton", "wait 0.6"]
    stop("settings")
    lines += ["click AccessibilityButton", "wait 0.6"]
    stop("accessibility")
    lines += ["key escape", "wait 0.6", "key escape", "wait 0.6", "click Item_house", "wait 0.6"]
    stop("board")
    if keyboard:
        lines += ["key question", "wait 0.3"]
        stop("keyboard-help")
        lines += ["key question", "wait 0.3"]
    lines += ["click BackButton", "wait 0.6", "click CreateTab", "wait 0.3", "pick " + photo, "click CreateButton",
              "wait 0.6"]
    stop("create")
    lines += ["click CreateBackButton", "wait 0.5", "click LibraryTab", "wait 0.3", "click Item_heart", "wait 0.6",
              "dump %s" % os.path.join(work, "%s-heart.json" % name)]
    return lines


def run(game, work, shape, lines, extra=()):
    name, (w, h), ratio, touch = shape
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write("\n".join(lines + ["quit"]) + "\n")
    config = os.path.join(work, "config.json")
    args = [game, "--headless", "--size", "%dx%d" % (w, h), "--pixel-ratio", str(ratio), "--data-dir",
            os.path.join(work, "data-" + name), "--config", config, "--script", script]
    if touch:
        args.append("--mobile")
    proc = subprocess.run(args + list(extra), capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        sys.exit("%s: exit %d\n%s" % (name, proc.returncode, proc.stderr[-3000:]))


def load(path):
    with open(path) as f:
        return json.load(f)


def main():
    game = sys.argv[1]
    screenshots = None
    if "--screenshots" in sys.argv:
        screenshots = os.path.abspath(sys.argv[sys.argv.index("--screenshots") + 1])
        os.makedirs(screenshots, exist_ok=True)
    pictures = os.path.join(os.path.dirname(os.path.abspath(game)), "assets", "pictures")
    heart = read_png(os.path.join(pictures, "colorImage_heart.png"))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "config.json"), "w") as f:
            json.dump({"ads": {"enabled": False}}, f)
        photo = os.path.join(work, "photo.png")
        write_png(photo, 64, 48, lambda y: b"".join(bytes((x * 4, y * 5, 120, 255)) for x in range(64)))
        for shape in SHAPES:
            name, _, _, touch = shape
            keyboard = not touch
            shots = screenshots if screenshots and name in DOCUMENTED else None
            tour = visit_script(work, shape, keyboard, photo, shots)
            run(game, work, shape, tour)
            # The completion dialog: the heart painted to the end, in a second run
            # on the same data folder.
            heart_dump = load(os.path.join(work, "%s-heart.json" % name))
            paint, _ = paint_lines(heart, heart_dump)
            finish = ["wait 0.5", "click Item_heart", "wait 0.6"] + paint + ["wait 1.5"]
            finish.append("dump %s" % os.path.join(work, "%s-complete.json" % name))
            if shots:
                finish.append("screenshot %s" % os.path.join(shots, "%s-complete.png" % name))
            run(game, work, shape, finish)
            # Four-digit counts: the valley opened straight on the board.
            counts = ["wait 0.5", "dump %s" % os.path.join(work, "%s-counts.json" % name)]
            run(game, work, shape, counts,
                ["--picture", os.path.join(pictures, "colorImage_valley.png"),
                 os.path.join(pictures, "grayImage_valley.png")])
            for screen in SCREENS:
                path = os.path.join(work, "%s-%s.json" % (name, screen))
                if not os.path.exists(path):
                    continue  # the keyboard help without a keyboard
                dump = load(path)
                if screen == "complete" and "Complete" not in dump.get("dialogs", []):
                    failures.append("%s: the completion dialog did not show" % name)
                found = problems(dump, keyboard)
                if screen in ("board", "complete", "counts"):
                    found += board_problems(name, dump)
                if screen == "counts":
                    found += count_problems(dump)
                for p in found:
                    failures.append("%s %s: %s" % (name, screen, p))
    if failures:
        sys.exit("%d layout problems:\n  " % len(failures) + "\n  ".join(failures))
    print("every screen fits at %d shapes" % len(SHAPES))


if __name__ == "__main__":
    main()
