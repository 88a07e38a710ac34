"""Shared by the command-line tests: a PNG writer that streams rows, so a picture of
8192² costs no more memory than one row, and a reader of the game's store."""

import os
import sqlite3
import struct
import zlib


def store_values(data_dir):
    """Every key of the store in `data_dir` (tesserae.db) with its value: ints, floats
    and strings, digit strings kept as bits given back as their digits. Read through a
    connection of its own, as a second game would; an absent store is empty."""
    path = os.path.join(data_dir, "tesserae.db")
    if not os.path.exists(path):
        return {}
    db = sqlite3.connect(path, timeout=10)
    try:
        rows = db.execute("SELECT key, type, value, length FROM prefs WHERE type IS NOT NULL").fetchall()
    finally:
        db.close()
    out = {}
    for key, kind, value, length in rows:
        if kind == 1:
            out[key] = value
        elif kind == 2:
            out[key] = struct.unpack("<f", struct.pack("<I", value))[0]
        elif kind == 3:
            out[key] = bytes(value).decode("utf-8", "replace")
        elif kind == 4:
            out[key] = "".join("1" if value[i >> 3] >> (i & 7) & 1 else "0" for i in range(length))
    return out


def write_png(path, width, height, row):
    """An 8-bit RGBA PNG; `row(y)` gives row y from the top as width * 4 bytes."""
    z = zlib.compressobj(9)
    data = b"".join(z.compress(b"\0" + row(y)) for y in range(height)) + z.flush()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", data))
        f.write(chunk(b"IEND", b""))
