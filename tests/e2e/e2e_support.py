"""Shared pieces of the end-to-end tests: PNG files, a private X server, game runs and
dumps. Standard library only, so the tests run wherever python3 does."""

import ctypes
import itertools
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
RUN_SECONDS = 120  # one game run; only a stuck one takes this long: it is killed, never left behind


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(body):
    """Runs `body(work_dir)` in a fresh temporary folder: exit 0 on success, 1 on a
    failed check, SKIP when a needed tool is missing. SIGTERM (a CTest time-out)
    unwinds like a failure, so every process started is ended."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("e2e: terminated"))
    work = tempfile.mkdtemp(prefix="tesserae-e2e-")
    keep = os.environ.get("TESSERAE_E2E_KEEP") == "1"
    try:
        body(work)
    except Failure as e:
        print("FAIL: " + str(e), flush=True)
        print("(the run's files: " + work + ")" if keep else "(TESSERAE_E2E_KEEP=1 keeps the run's files)")
        return 1
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)
    print("PASS" + (" (the run's files: " + work + ")" if keep else ""), flush=True)
    return 0


def skip(message):
    print("SKIP: " + message, flush=True)
    sys.exit(SKIP)


# ---- PNG ----


def write_png(path, rows):
    """`rows`: the picture's rows from the top, each a list of (r, g, b, a) bytes."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


class Image:
    """RGBA8 pixels, (0, 0) at the top left as on the screen."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = 4 * (y * self.width + x)
        return tuple(self.data[i : i + 4])

    def matches(self, color, tolerance, y0=0, y1=None, step=1):
        """(x, y) of every `step`-th pixel in rows [y0, y1) within `tolerance` of `color`
        in each of r, g and b."""
        cr, cg, cb = color[:3]
        out = []
        w4 = 4 * self.width
        for y in range(max(0, y0), min(self.height, self.height if y1 is None else y1), step):
            row = self.data[y * w4 : (y + 1) * w4]
            for x, (r, g, b) in enumerate(zip(row[0::4 * step], row[1::4 * step], row[2::4 * step])):
                if abs(r - cr) <= tolerance and abs(g - cg) <= tolerance and abs(b - cb) <= tolerance:
                    out.append((x * step, y))
        return out

    def region(self, x0, y0, x1, y1):
        """The pixels of [x0, x1) x [y0, y1), clipped to the picture."""
        out = []
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                out.append(self.pixel(x, y))
        return out


_WRAP = bytes(range(256)) * 2  # (a + b) mod 256 for a + b < 512


def _unfilter(kind, line, prev, n):
    """One row of PNG filtering undone. None, Sub and Up stay in C-level maps; Average
    and Paeth need the reconstructed left neighbour, so they go byte by byte."""
    if kind == 0:
        return bytes(line)
    if kind == 2:
        return bytes(map(_WRAP.__getitem__, map(int.__add__, line, prev)))
    out = bytearray(line)
    if kind == 1:
        for c in range(n):
            out[c::n] = bytes(map((255).__and__, itertools.accumulate(line[c::n])))
        return bytes(out)
    if kind == 3:
        for i in range(len(out)):
            out[i] = (out[i] + ((out[i - n] if i >= n else 0) + prev[i]) // 2) & 255
        return bytes(out)
    check(kind == 4, "unknown PNG filter %d" % kind)
    for i in range(len(out)):
        if i < n:
            out[i] = (out[i] + prev[i]) & 255
            continue
        a, b, c = out[i - n], prev[i], prev[i - n]
        pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
        out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    return bytes(out)


def png_size(path):
    """(width, height) from the header alone."""
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


def read_png(path):
    """8-bit PNGs of any colour type, not interlaced."""
    with open(path, "rb") as f:
        blob = f.read()
    check(blob[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    pos, idat, palette, alpha = 8, b"", None, b""
    while pos < len(blob):
        (length,) = struct.unpack(">I", blob[pos : pos + 4])
        kind, data = blob[pos + 4 : pos + 8], blob[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", data)
        elif kind == b"PLTE":
            palette = data
        elif kind == b"tRNS":
            alpha = data
        elif kind == b"IDAT":
            idat += data
        elif kind == b"IEND":
            break
    check(depth == 8 and interlace == 0, path + ": only 8-bit, non-interlaced PNGs are read here")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    stride = width * channels
    raw = zlib.decompress(idat)
    rows = []
    prev = bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)]
        prev = _unfilter(kind, line, prev, channels)
        rows.append(prev)
    if ctype == 6:
        out = b"".join(rows)
    else:
        out = bytearray()
        for line in rows:
            for x in range(width):
                s = line[x * channels : (x + 1) * channels]
                if ctype == 0:
                    out += bytes((s[0], s[0], s[0], 255))
                elif ctype == 2:
                    out += s + b"\xff"
                elif ctype == 3:
                    out += palette[3 * s[0] : 3 * s[0] + 3] + bytes(((alpha[s[0]] if s[0] < len(alpha) else 255),))
                else:
                    out += bytes((s[0], s[0], s[0], s[1]))
    return Image(width, height, bytes(out))


def near(a, b, tolerance):
    return all(abs(int(p) - int(q)) <= tolerance for p, q in zip(a[:3], b[:3]))


def to_bytes(color):
    """A dump colour ([r, g, b, a] floats) as bytes."""
    return tuple(round(v * 255) for v in color)


def number_of(dump, color):
    """The palette number whose colour in the dump is `color` (r, g, b bytes)."""
    for i, c in enumerate(dump["board"]["colors"]):
        if near(to_bytes(c), color, 1):
            return i + 1
    raise Failure("no palette colour %s in the dump: %s" % (color, dump["board"]["colors"]))


# ---- processes ----


def _die_with_parent(sig):
    """For preexec_fn: on Linux the child gets `sig` when this test process dies, even
    by SIGKILL (a CTest time-out), so nothing is left behind."""

    def arm():
        try:
            ctypes.CDLL(None, use_errno=True).prctl(1, sig)  # PR_SET_PDEATHSIG
        except (OSError, AttributeError):
            pass

    return arm


def _end(proc):
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class VirtualDisplay:
    """A private Xvfb. The server picks its own free display number (it takes the
    number's lock file atomically) and writes it to a pipe once it accepts clients, so
    parallel tests never share a display and nothing polls for a socket. -noreset: by
    default the server resets when its last client leaves, and a game started during
    that reset finds no display (one test runs the game several times on one server)."""

    def __init__(self, log_path):
        self.log_path, self.proc, self.name = log_path, None, None

    def __enter__(self):
        if not shutil.which("Xvfb"):
            skip("Xvfb is not installed (scripts/install-deps.sh installs it); the window test needs a display")
        read_end, write_end = os.pipe()
        with open(self.log_path, "ab") as log:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1280x1024x24", "-nolisten",
                 "tcp"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,),
                # SIGTERM lets the server remove its lock file and socket.
                preexec_fn=_die_with_parent(signal.SIGTERM))
        os.close(write_end)
        # The pipe closes without a number when the server fails to start; a hung
        # start is the CTest time-out's to end.
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read1(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            _end(self.proc)
            raise Failure("Xvfb did not start; see " + self.log_path)
        self.name = ":" + number.strip().decode()
        return self

    def __exit__(self, *_):
        if self.proc:
            _end(self.proc)


class Game:
    """Runs build/tesserae. `window`: a VirtualDisplay for a real window, else
    --headless."""

    def __init__(self, binary, work, config=None):
        self.binary, self.work, self.config = binary, work, config

    @classmethod
    def without_adverts(cls, binary, work):
        """A game whose config (work/config.json) turns the simulated adverts off, so
        nothing covers the screen the test reads."""
        config = os.path.join(work, "config.json")
        with open(config, "w") as f:
            json.dump({"ads": {"enabled": False}}, f)
        return cls(binary, work, config)

    def start(self, name, script_lines, data_dir, window=None, extra_args=(), env=None, size="540x960"):
        script = os.path.join(self.work, name + ".txt")
        with open(script, "w") as f:
            f.write("\n".join(script_lines) + "\n")
        args = [self.binary, "--size", size, "--data-dir", data_dir, "--script", script]
        if self.config:
            args += ["--config", self.config]
        if window is None:
            args.append("--headless")
        args += list(extra_args)
        e = dict(os.environ)
        e["SDL_AUDIODRIVER"] = "dummy"
        e.pop("SDL_VIDEODRIVER", None)
        if window is not None:
            e["DISPLAY"] = window.name
            e["SDL_VIDEODRIVER"] = "x11"
            # A sanitizer build: the X11, D-Bus and GL driver libraries keep allocations to
            # the end (some in a driver unloaded by then, so no suppression can name it).
            # The headless runs of the same scripts keep the leak check.
            e["ASAN_OPTIONS"] = ":".join(filter(None, [e.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        e.update(env or {})
        self.log = os.path.join(self.work, name + ".log")
        with open(self.log, "wb") as log:
            proc = subprocess.Popen(args, cwd=self.work, env=e, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, preexec_fn=_die_with_parent(signal.SIGKILL))
        return Run(proc, self.log, name)

    def run(self, *a, **k):
        r = self.start(*a, **k)
        r.wait()
        return r


class Run:
    def __init__(self, proc, log, name):
        self.proc, self.log, self.name, self.deadline = proc, log, name, time.monotonic() + RUN_SECONDS

    def running(self):
        return self.proc.poll() is None

    def wait(self):
        try:
            self.proc.wait(max(0.1, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            _end(self.proc)
            raise Failure("%s: still running after %d s; killed. Log:\n%s" % (self.name, RUN_SECONDS, self.tail()))
        finally:
            _end(self.proc)
        check(self.proc.returncode == 0,
              "%s: exit status %d. Log:\n%s" % (self.name, self.proc.returncode, self.tail()))

    def wait_for_file(self, path):
        while not os.path.exists(path):
            check(self.running(), "%s ended before writing %s. Log:\n%s" % (self.name, path, self.tail()))
            check(time.monotonic() < self.deadline, "%s: no %s in %d s" % (self.name, path, RUN_SECONDS))
            time.sleep(0.02)
        # Dumps and screenshots are renamed into place whole: no waiting for the writer.

    def tail(self, lines=40):
        with open(self.log, errors="replace") as f:
            return "".join(f.readlines()[-lines:])


def xdotool(display, *args):
    check(shutil.which("xdotool") is not None, "xdotool is not installed (scripts/install-deps.sh installs it)")
    r = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display.name), capture_output=True,
                       text=True, timeout=60)
    return r.returncode, r.stdout


def find_window(display, run, title="Tesserae"):
    """The id of the game's top-level window, once it is mapped."""
    while True:
        code, out = xdotool(display, "search", "--onlyvisible", "--name", "^%s$" % title)
        if code == 0 and out.split():
            return out.split()[0]
        check(run.running(), "%s ended before its window showed. Log:\n%s" % (run.name, run.tail()))
        check(time.monotonic() < run.deadline, "no window titled %s" % title)
        time.sleep(0.05)


# ---- dumps ----


def load_dump(path):
    with open(path) as f:
        return json.load(f)


def ui_rect(dump, name):
    """The [x, y, w, h] of the first active clickable UI object called `name`."""
    for u in dump["ui"]:
        if u["name"] == name:
            return u["rect"]
    return None


def ui_names(dump):
    return [u["name"] for u in dump["ui"]]


# What two runs of one script must agree on: everything but the clock, the log, the
# preference store (it keeps times) and the toast (it reports saved paths).
SAME_RUN_KEYS = ("screen", "tab", "createScreen", "board", "library", "myWorks", "create", "completeDialog", "ui")


def compare_dumps(a, b, label):
    for key in SAME_RUN_KEYS:
        check(a.get(key) == b.get(key), "%s: '%s' differs:\n window:   %s\n headless: %s" %
              (label, key, json.dumps(a.get(key))[:1500], json.dumps(b.get(key))[:1500]))
