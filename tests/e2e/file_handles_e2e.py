#!/usr/bin/env python3
"""End to end: a long catalogue on a slow host does not take the file handles that
saving needs.

The game runs --headless with at most 256 file handles (ulimit -n), opened on a
picture of our own, while its catalogue lists 600 entries whose pictures a local
server starts to send and then holds. The script paints two tiles and goes back,
which saves the progress (the preference file and the snapshot). The progress must
be saved, no download may fail for want of a handle, and the server must never have
had more picture requests open at once than the client's limit for one host.

usage: file_handles_e2e.py path/to/tesserae
"""

import asyncio
import json
import os
import sys
import threading

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import Game, check, main, write_png  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from cli_support import store_values  # noqa: E402

ENTRIES = 600
HANDLES = 256
PER_HOST = 4  # HttpClient::kMaxTransfersPerHost
NAME = "handles"
ITEM = "file_" + NAME  # a picture opened from a file has a name of its own
ORANGE = (240, 160, 40, 255)


class SlowCatalogue:
    """On its own thread: answers /catalogue at once and holds every picture request
    after the first bytes. Every connection is accepted at once, however many, as a
    host with room for them would."""

    def __init__(self, held_flag):
        self.held_flag = held_flag  # made once the client's limit of requests is held
        self.loop = asyncio.new_event_loop()
        self.most_open = 0
        self.picture_requests = 0
        self._open = 0
        self._release = None
        ready = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(ready,), daemon=True)
        self.thread.start()
        check(ready.wait(10), "the catalogue server did not start")

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)
        self._release = asyncio.Event()
        server = self.loop.run_until_complete(
            asyncio.start_server(self._serve, "127.0.0.1", 0, backlog=4 * ENTRIES))
        self.port = server.sockets[0].getsockname()[1]
        ready.set()
        self.loop.run_until_complete(self._release.wait())
        server.close()
        self.loop.run_until_complete(server.wait_closed())
        self.loop.close()

    async def _serve(self, reader, writer):
        try:
            head = await reader.readuntil(b"\r\n\r\n")
            path = head.split(b" ")[1].decode()
            if path == "/catalogue":
                items = [{"itemName": "slow%d" % i, "colorImageUrl": self.url("/pics/c%d.png" % i),
                          "grayImageUrl": self.url("/pics/g%d.png" % i)} for i in range(ENTRIES)]
                body = json.dumps({"items": items}).encode()
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                             b"Connection: close\r\n\r\n" % len(body) + body)
                await writer.drain()
                return
            self.picture_requests += 1
            self._open += 1
            self.most_open = max(self.most_open, self._open)
            if self._open == PER_HOST and not os.path.exists(self.held_flag):
                open(self.held_flag, "w").close()
            try:
                # A start, then nothing until the test ends: the slowest of hosts.
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n"
                             b"\x89PNG")
                await writer.drain()
                await reader.read()  # until the game closes it
            finally:
                self._open -= 1
        except (OSError, asyncio.IncompleteReadError, IndexError):
            pass  # the game went away
        finally:
            writer.close()

    def stop(self):
        self.loop.call_soon_threadsafe(self._release.set)
        self.thread.join(10)


def body(work):
    binary = os.path.abspath(sys.argv[1])
    # The limit is set in a shell that then becomes the game.
    limited = os.path.join(work, "limited.sh")
    with open(limited, "w") as f:
        f.write('#!/bin/sh\nulimit -n %d || exit 3\nexec "%s" "$@"\n' % (HANDLES, binary))
    os.chmod(limited, 0o755)
    picture = os.path.join(work, NAME + ".png")
    write_png(picture, [[ORANGE] * 4 for _ in range(4)])

    server = SlowCatalogue(os.path.join(work, "held"))
    try:
        config = os.path.join(work, "slow.json")
        with open(config, "w") as f:
            json.dump({"ads": {"enabled": False}, "jsonUrl": server.url("/catalogue"), "jsonBinSecretKey": "k"}, f)
        data = os.path.join(work, "data")
        os.makedirs(data)
        lines = [
            "settle 60",  # the catalogue; its pictures load once the library shows
            "click NumberButton_1",
            "tile 0 0",
            "tile 1 0",
            "click BackButton",
            "waitfile held",  # the server holds as many picture requests as the game may open
            "wait 0.5",
            "quit",
        ]
        run = Game(limited, work, config).run("limited", lines, data, extra_args=["--picture", picture])
    finally:
        server.stop()

    with open(run.log, errors="replace") as f:
        log = f.read()
    # Out of handles, a download cannot even make its socket, which curl reports as
    # no connection; every picture request here either hangs or waits its turn.
    refused = [line for line in log.splitlines() if "Too many open files" in line or "Couldn't connect" in line]
    check(not refused, "the game ran out of file handles (%d lines), e.g.:\n%s" % (len(refused), "\n".join(refused[:5])))
    check(server.picture_requests >= PER_HOST, "only %d picture requests reached the server; the catalogue was "
          "not fetched?\n%s" % (server.picture_requests, run.tail()))
    check(server.most_open <= PER_HOST,
          "%d picture requests were open at once, more than %d" % (server.most_open, PER_HOST))
    prefs = store_values(data)
    progress = prefs.get("game_progress_" + ITEM, "")
    check(progress.count("1") == 2, "the progress saved is %r, not the two painted tiles; prefs: %s" %
          (progress, sorted(prefs)))
    check(os.path.exists(os.path.join(data, ITEM + ".png")), "no snapshot " + ITEM + ".png was saved")


if __name__ == "__main__":
    sys.exit(main(body))
