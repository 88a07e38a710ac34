#!/usr/bin/env python3
"""End to end: a locked library picture unlocked by a rewarded video, in a real window.

The shipped configuration (adverts of the simulated network on). Once the rewarded
video has loaded, a click on the locked sailboat shows it with its countdown; when it
has run its five seconds the picture opens and the unlock is saved. A second run of the
game on the same data folder must list the sailboat unlocked and open it with no video.
The same two scripts run --headless must end in the same states.

usage: rewarded_e2e.py path/to/tesserae
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Game, VirtualDisplay, check, compare_dumps, find_window, load_dump, main, near, read_png, ui_names

ITEM = "sailboat"
LOCKED = ("sailboat", "castle", "valley")
SCREEN = (20, 23, 33)  # the advert face, nearly opaque
# The countdown's line, and the title's above it, on a 540 x 960 screen.
COUNTDOWN_ROWS, TITLE_ROWS = (465, 535), (365, 435)

UNLOCK = [
    "wait 2",  # the simulated network loads the rewarded video meanwhile
    "dump home.json",
    "click Item_" + ITEM,
    "wait 0.5",
    "screenshot video1.png",
    "dump video.json",
    "wait 1",
    "screenshot video2.png",
    "wait 4.5",  # six seconds from the click: the video grants after five
    "dump unlocked.json",
]
REOPEN = [
    "wait 1",
    "dump restart.json",
    "click Item_" + ITEM,
    "wait 1",  # a rewarded video would still be running
    "dump reopened.json",
]


def locked(dump):
    return {w["itemName"]: w["locked"] for w in dump["library"]}


def check_unlock(folder, label):
    home = load_dump(os.path.join(folder, "home.json"))
    lib = locked(home)
    check(all(lib.get(n) is True for n in LOCKED), "%s: the library's locked pictures: %s" % (label, lib))
    check(not any(k.startswith("adUnlocked_") for k in home["prefs"]), "%s: prefs before: %s" % (label, home["prefs"]))

    video = load_dump(os.path.join(folder, "video.json"))
    check(video["screen"] == "home" and not video["board"],
          "%s: the locked picture opened before any video: screen %s" % (label, video["screen"]))
    check("RewardedCloseButton" in ui_names(video) and "InterstitialCloseButton" not in ui_names(video),
          "%s: no rewarded video after clicking the locked %s: ui %s" % (label, ITEM, ui_names(video)))
    check("adUnlocked_" + ITEM not in video["prefs"], "%s: unlocked before the video ended" % label)
    one, two = read_png(os.path.join(folder, "video1.png")), read_png(os.path.join(folder, "video2.png"))
    face = one.region(0, 200, one.width, 800)
    dark = sum(1 for p in face if near(p, SCREEN, 12))
    check(dark > len(face) * 0.8, "%s: the video's face covers %d of %d pixels" % (label, dark, len(face)))
    moved = [sum(1 for p, q in zip(one.region(40, y0, 500, y1), two.region(40, y0, 500, y1)) if p != q)
             for y0, y1 in (COUNTDOWN_ROWS, TITLE_ROWS)]
    check(moved[0] > 20 and moved[1] == 0, "%s: a second later the countdown changed at %d pixels, the title at %d" %
          (label, moved[0], moved[1]))

    done = load_dump(os.path.join(folder, "unlocked.json"))
    b = done["board"]
    check(done["screen"] == "painting" and b and b["item"] == ITEM,
          "%s: after the video: screen %s, board %s" % (label, done["screen"], b and b["item"]))
    check("RewardedCloseButton" not in ui_names(done), "%s: the video is still up after 6 s" % label)
    check(done["prefs"].get("adUnlocked_" + ITEM, {}).get("value") == 1,
          "%s: adUnlocked_%s is %s" % (label, ITEM, done["prefs"].get("adUnlocked_" + ITEM)))
    check(locked(done).get(ITEM) is False, "%s: the library still lists %s locked" % (label, ITEM))
    return done


def check_reopen(folder, unlocked, label):
    restart = load_dump(os.path.join(folder, "restart.json"))
    lib = locked(restart)
    check(lib.get(ITEM) is False, "%s: after a restart the library lists %s locked: %s" % (label, ITEM, lib))
    check(all(lib.get(n) is True for n in LOCKED if n != ITEM), "%s: after a restart: %s" % (label, lib))
    again = load_dump(os.path.join(folder, "reopened.json"))
    b = again["board"]
    check(again["screen"] == "painting" and b and b["item"] == ITEM,
          "%s: the unlocked %s did not open: screen %s, board %s" % (label, ITEM, again["screen"], b and b["item"]))
    check("RewardedCloseButton" not in ui_names(again), "%s: a rewarded video shows for the unlocked %s" % (label, ITEM))
    key = "rewarded_video_time"
    check(again["prefs"].get(key) == unlocked["prefs"].get(key),
          "%s: a rewarded video ran after the restart: %s was %s, now %s" %
          (label, key, unlocked["prefs"].get(key), again["prefs"].get(key)))


def body(work):
    binary = os.path.abspath(sys.argv[1])
    game = Game(binary, work)
    data = os.path.join(work, "data-window")
    with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
        for name, lines in (("unlock", UNLOCK), ("reopen", REOPEN)):
            run = game.start(name, lines, data, window=display)
            find_window(display, run)
            run.wait()
            if name == "unlock":
                unlocked = check_unlock(work, "window")
    check_reopen(work, unlocked, "window")

    headless = os.path.join(work, "headless")
    os.makedirs(headless)
    data = os.path.join(work, "data-headless")
    other = Game(binary, headless)
    other.run("unlock", UNLOCK, data)
    headless_unlocked = check_unlock(headless, "headless")
    other.run("reopen", REOPEN, data)
    check_reopen(headless, headless_unlocked, "headless")
    for name in ("home.json", "video.json", "unlocked.json", "restart.json", "reopened.json"):
        compare_dumps(load_dump(os.path.join(work, name)), load_dump(os.path.join(headless, name)), name)


if __name__ == "__main__":
    sys.exit(main(body))
