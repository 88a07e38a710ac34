#!/usr/bin/env python3
"""The CPU an idle game costs in a real window: the home screen and an open board,
each left alone on a private Xvfb display, sampled from /proc/PID/stat over 10 s.

usage: bench/idle_cpu.py path/to/tesserae [seconds]

Prints one line a screen, "home: 3.1 % of a core". Xvfb has no GPU, so SDL draws
with its software or llvmpipe renderer: the worst case for a redraw.
"""

import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import VirtualDisplay, _die_with_parent, _end, find_window  # noqa: E402

import subprocess  # noqa: E402

SETTLE_SECONDS = 4  # start-up, the catalogue attempt, the first layout


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, fields 14 and 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class _Run:
    def __init__(self, proc):
        self.proc, self.name, self.deadline = proc, "tesserae", time.monotonic() + 30

    def running(self):
        return self.proc.poll() is None

    def tail(self):
        return ""


def measure(binary, display, work, name, extra, seconds):
    env = dict(os.environ, DISPLAY=display.name, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    args = [binary, "--size", "540x960", "--data-dir", os.path.join(work, name)] + extra
    with open(os.path.join(work, name + ".log"), "wb") as log:
        proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                preexec_fn=_die_with_parent(9))
    try:
        find_window(display, _Run(proc))
        time.sleep(SETTLE_SECONDS)
        start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(proc.pid) - start_cpu, time.monotonic() - start
    finally:
        _end(proc)
    print("%s: %.1f %% of a core (%.2f s CPU in %.1f s)" % (name, 100 * used / wall, used, wall), flush=True)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 10
    picture = os.path.join(os.path.dirname(binary), "assets", "pictures", "colorImage_house.png")
    work = tempfile.mkdtemp(prefix="tesserae-idle-")
    try:
        with VirtualDisplay(os.path.join(work, "xvfb.log")) as display:
            measure(binary, display, work, "home", [], seconds)
            measure(binary, display, work, "board", ["--picture", picture], seconds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
