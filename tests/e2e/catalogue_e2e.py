#!/usr/bin/env python3
"""End to end: the README's catalogue flow, in a real window.

Starts the built tesserae-catalogue-server on the built sample catalogue and the game
with tools/catalogue-server/local-config.json, both with TESSERAE_CATALOGUE_KEY set, as
the README says. The one change: the server takes a free port (--port 0) and the game a
copy of the config pointing there, so parallel runs never fight over 8765. The game
must download the catalogue and every picture in it, and show the five sample pictures
in the library, each with its own picture drawn in its cell. The server's log must show
the catalogue fetched with the key and every picture answered 200.

usage: catalogue_e2e.py path/to/tesserae path/to/tesserae-catalogue-server CATALOGUE_DIR LOCAL_CONFIG
"""

import json
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Game, VirtualDisplay, _die_with_parent, _end, check, find_window, load_dump, main,
                         read_png, ui_rect)

KEY = "letmein"
SAMPLE = ["penguin", "balloon", "teapot", "umbrella", "butterfly"]


def start_server(binary, root, log_path):
    env = dict(os.environ, TESSERAE_CATALOGUE_KEY=KEY)
    log = open(log_path, "wb")
    proc = subprocess.Popen([binary, "--root", root, "--port", "0"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=log, preexec_fn=_die_with_parent(15))
    log.close()
    line = proc.stdout.readline().decode(errors="replace")
    found = re.search(r"at (http://127\.0\.0\.1:\d+)/catalogue\.json", line)
    if not found:
        _end(proc)
        with open(log_path, errors="replace") as f:
            check(False, "the server did not start: %r\n%s" % (line, f.read()))
    return proc, found.group(1)


def body(work, game_binary, server_binary, catalogue, local_config):
    server_log = os.path.join(work, "server.log")
    server, base = start_server(server_binary, catalogue, server_log)
    try:
        with open(local_config) as f:
            config = json.load(f)
        check(config["jsonUrl"].startswith("http://127.0.0.1:8765/"), "local-config.json: %s" % config)
        config["jsonUrl"] = config["jsonUrl"].replace("http://127.0.0.1:8765", base)
        config_path = os.path.join(work, "local-config.json")
        with open(config_path, "w") as f:
            json.dump(config, f)

        with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
            game = Game(game_binary, work, config=config_path)
            run = game.start("catalogue", [
                "settle 60",  # the catalogue, then each picture's two images (the cap only stops a hang)
                "settle 60",
                "wait 0.5",
                "screenshot library.png",
                "dump library.json",
            ], os.path.join(work, "data"), window=display, env={"TESSERAE_CATALOGUE_KEY": KEY})
            find_window(display, run)
            run.wait()
    finally:
        _end(server)

    dump = load_dump(os.path.join(work, "library.json"))
    with open(server_log, errors="replace") as f:
        log = f.read()
    check("GET /catalogue.json 200" in log, "the catalogue was not served with the key:\n" + log)
    for name in SAMPLE:
        for kind in ("colorImage", "grayImage"):
            check("GET /%s_%s.png 200" % (kind, name) in log,
                  "%s_%s.png was not served:\n%s" % (kind, name, log))
    check(" 401 " not in log, "the server refused something:\n" + log)

    items = {i["itemName"]: i for i in dump["library"]}
    check(not dump.get("libraryWaiting"), "pictures still waiting: %s" % dump.get("libraryWaiting"))
    for name in SAMPLE:
        check(name in items, "%s is not in the library: %s" % (name, sorted(items)))
        check(items[name]["loaded"], "%s is listed but not loaded: %s" % (name, items[name]))
    check(items["butterfly"]["locked"] and not items["penguin"]["locked"],
          "the butterfly asks for a video, the others do not: %s" % [items[n] for n in SAMPLE])

    # Each sample picture that is on screen shows its own picture in its cell: the
    # gray image's tones, never a blank placeholder.
    shot = read_png(os.path.join(work, "library.png"))
    seen = 0
    for name in SAMPLE:
        rect = ui_rect(dump, "Item_" + name)
        check(rect is not None, "no Item_%s on the home screen" % name)
        x, y, w, h = (int(round(v)) for v in rect)
        if y < 0 or y + h > shot.height:
            continue  # scrolled out of the window
        seen += 1
        colours = set(shot.region(x + w // 4, y + h // 4, x + 3 * w // 4, y + 3 * h // 4))
        check(len(colours) >= 3, "Item_%s at %s shows %d colours: %s" % (name, rect, len(colours), sorted(colours)[:5]))
    check(seen >= 1, "no sample picture on screen")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(lambda work: body(work, *sys.argv[1:])))
