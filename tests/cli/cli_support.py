"""Shared by the command-line tests: a PNG writer that streams rows, so a picture of
8192² costs no more memory than one row."""

import struct
import zlib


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
