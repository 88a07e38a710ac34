#!/usr/bin/env python3
"""Two games on one data folder at once keep both games' painting.

Each case starts two games that paint, write a dump and wait for the other's dump (so
both run at once), paint more and quit. Afterwards the store holds every tile of both
(the same picture's tiles united), a picture one game finished stays finished whatever
the other still held, the works list names every picture, and each picture's
time-lapse recording is whole and holds exactly its painted tiles.

usage: two_games_test.py path/to/tesserae
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import store_values, write_png  # noqa: E402

SIDE = 8


def column(x, rows=range(SIDE)):
    return ["tile %d %d" % (x, y) for y in rows]


def index(x, y):
    return x * SIDE + y  # tiles are numbered column by column


def digits(tiles):
    return "".join("1" if i in tiles else "0" for i in range(SIDE * SIDE))


def recorded(data, picture):
    """The tiles in a picture's recording; exits on a torn or damaged file."""
    path = os.path.join(data, "file_%s.timelapse" % picture)
    with open(path, "rb") as f:
        b = f.read()
    if b[:5] != b"TLPS\x01" or struct.unpack("<I", b[5:9])[0] != SIDE * SIDE:
        sys.exit("%s: not a recording of %d tiles" % (path, SIDE * SIDE))
    pos, tiles = 9, set()

    def varint():
        nonlocal pos
        value, shift = 0, 0
        while True:
            if pos >= len(b):
                sys.exit("%s: cut off at byte %d" % (path, pos))
            c = b[pos]
            pos += 1
            value |= (c & 0x7F) << shift
            shift += 7
            if not c & 0x80:
                return value

    while pos < len(b):
        start = pos
        prev = 0
        for _ in range(varint()):
            z = varint()
            prev += (z >> 1) ^ -(z & 1)
            tiles.add(prev)
        crc = struct.unpack("<I", b[pos:pos + 4])[0] if pos + 4 <= len(b) else None
        if crc != zlib.crc32(b[start:pos]):
            sys.exit("%s: a damaged block at byte %d" % (path, start))
        pos += 4
    return tiles


def scripts(a, b):
    """Each game's script: `before` paints, its dump, the other's dump awaited, `after`
    paints, a commit's worth of time, a second dump and the other's awaited, quit."""
    out = {}
    for name, other, (before, after) in (("a", "b", a), ("b", "a", b)):
        lines = ["wait 0.2"] + before + ["frames 2", "dump {w}/%s-ready.json" % name, "waitfile {w}/%s-ready.json" % other]
        lines += after + ["wait 1.5", "dump {w}/%s-done.json" % name, "waitfile {w}/%s-done.json" % other, "quit"]
        out[name] = lines
    return out


CASES = [
    # name, picture of each game, scripts, {picture: painted tiles}, or None when finished
    ("different pictures", {"a": "fish", "b": "cat"},
     scripts((column(0, range(4)), column(0, range(4, SIDE))), (column(1, range(4)), column(1, range(4, SIDE)))),
     {"fish": {index(0, y) for y in range(SIDE)}, "cat": {index(1, y) for y in range(SIDE)}}),
    ("the same picture", {"a": "fish", "b": "fish"},
     scripts((column(0, range(4)), column(0, range(4, SIDE))), (column(1, range(4)), column(1, range(4, SIDE)))),
     {"fish": {index(x, y) for x in (0, 1) for y in range(SIDE)}}),
    # b's painting is one a finishes: what b still holds must not bring it back.
    ("the same picture, finished by one", {"a": "fish", "b": "fish"},
     scripts(([], sum((column(x) for x in range(SIDE)), [])), (column(1, range(4)), [])),
     {"fish": None}),
]


def run(game, work, case):
    name, pictures, lines, want = case
    data = os.path.join(work, "data")
    procs = {}
    for game_name in ("a", "b"):
        picture = os.path.join(work, pictures[game_name] + ".png")
        if not os.path.exists(picture):
            write_png(picture, SIDE, SIDE, lambda y: bytes((90, 160, 40, 255)) * SIDE)
        script = os.path.join(work, game_name + ".txt")
        with open(script, "w") as f:
            f.write("\n".join(line.format(w=work) for line in lines[game_name]) + "\n")
        procs[game_name] = subprocess.Popen([game, "--headless", "--size", "240x400", "--data-dir", data, "--picture",
                                             picture, "--script", script], stderr=subprocess.PIPE, text=True)
    for game_name, proc in procs.items():
        try:
            _, err = proc.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            proc.kill()
            sys.exit("%s: game %s still running after 120 s" % (name, game_name))
        if proc.returncode != 0:
            sys.exit("%s: game %s exit %d\n%s" % (name, game_name, proc.returncode, err[-2000:]))
    values = store_values(data)
    works = values.get("mywork_items", "").split("|")
    for picture, tiles in want.items():
        key = "file_" + picture
        status = values.get("item_status_" + key)
        progress = values.get("game_progress_" + key)
        if tiles is None:
            if status != "complete" or progress is not None:
                sys.exit("%s: %s is %r with progress %r, not finished" % (name, picture, status, progress))
            tiles = set(range(SIDE * SIDE))
        elif progress != digits(tiles) or status != "painting":
            sys.exit("%s: %s's progress is %r (%r), not %r" % (name, picture, progress, status, digits(tiles)))
        if key not in works:
            sys.exit("%s: the works list lost %s: %r" % (name, picture, works))
        if recorded(data, picture) != tiles:
            sys.exit("%s: %s's recording holds %r" % (name, picture, sorted(recorded(data, picture))))
    print("%s: kept, works list %r" % (name, works))


def main():
    game = sys.argv[1]
    for case in CASES:
        with tempfile.TemporaryDirectory() as work:
            run(game, work, case)


main()
