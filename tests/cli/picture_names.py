#!/usr/bin/env python3
"""Pictures opened with --picture have names of their own: the file's name without its
extension after "file_", so a file named like a built-in picture (heart.png), a cache
file (colorImage_heart.png) or a created picture (c12.png) never shares its progress,
snapshot or recording; and a name the works lists cannot hold (a|b.png) is refused
with exit status 2, as catalogue names are.

usage: picture_names.py path/to/tesserae
"""

import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import write_png  # noqa: E402

CASES = [  # file name, the picture's name or None, what the refusal says
    ("heart.png", "file_heart", None),
    ("colorImage_heart.png", "file_colorImage_heart", None),
    ("c12.png", "file_c12", None),
    ("a|b.png", None, "separates the works lists"),
]


def main():
    game = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for file_name, item, refusal in CASES:
            folder = os.path.join(work, "run-%d" % CASES.index((file_name, item, refusal)))
            os.makedirs(folder)
            picture = os.path.join(folder, file_name)
            write_png(picture, 2, 2, lambda y: bytes((200, 40, 40, 255)) * 2)
            data, dump = os.path.join(folder, "data"), os.path.join(folder, "dump.json")
            script = os.path.join(folder, "script.txt")
            with open(script, "w") as f:
                f.write("wait 0.3\ntile 0 0\nwait 0.3\ndump %s\nquit\n" % dump)
            proc = subprocess.run([game, "--headless", "--size", "540x960", "--data-dir", data, "--picture", picture,
                                   "--script", script], capture_output=True, text=True, timeout=120)
            if refusal:
                if proc.returncode != 2 or refusal not in proc.stderr:
                    failures.append("%s: exit %d, wanted 2 saying %r: %s" % (file_name, proc.returncode, refusal,
                                                                          proc.stderr[-500:]))
                continue
            if proc.returncode != 0:
                failures.append("%s: exit %d: %s" % (file_name, proc.returncode, proc.stderr[-1500:]))
                continue
            with open(dump) as f:
                d = json.load(f)
            if d["board"]["item"] != item:
                failures.append("%s: the picture is named %r, not %r" % (file_name, d["board"]["item"], item))
            # Progress keys are named after the picture too ("game_progress_" + name).
            stem = file_name[:-4]
            files = os.listdir(data)
            for bare in (stem + ".png", stem + ".timelapse"):
                if bare in files:
                    failures.append("%s: wrote %s, the bare name's file" % (file_name, bare))
            for own in (item + ".png", item + ".timelapse"):
                if own not in files:
                    failures.append("%s: no %s in the data folder: %s" % (file_name, own, sorted(files)))
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
