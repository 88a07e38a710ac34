"""tesserae-make: bad input exits 2 with one line saying why (and the usage), and a
good run writes the PNG pair and adds or replaces its catalogue entry."""

import json
import os
import subprocess
import sys
import tempfile

from cli_support import write_png

MAKER = sys.argv[1]


def run(*args):
    p = subprocess.run([MAKER, *args], capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def main():
    failures = []
    with tempfile.TemporaryDirectory() as d:
        photo = os.path.join(d, "sunset.png")
        write_png(photo, 120, 90, lambda y: b"".join(bytes([x * 2, y * 2, (x * y) % 256, 255]) for x in range(120)))
        text = os.path.join(d, "notes.png")
        with open(text, "w") as f:
            f.write("not a picture")
        out = os.path.join(d, "out")
        bad = os.path.join(d, "bad.json")
        with open(bad, "w") as f:
            f.write('{"pictures": []}')

        cases = [
            ("no arguments", [], "no photo given"),
            ("no output folder", [photo], "no output folder"),
            ("a missing photo", [os.path.join(d, "none.png"), "-o", out], "no such file"),
            ("a text file", [text, "-o", out], "not a PNG or JPEG"),
            ("grid too small", [photo, "-o", out, "--grid", "1"], "--grid must be"),
            ("grid too large", [photo, "-o", out, "--grid", "201"], "--grid must be"),
            ("grid not a number", [photo, "-o", out, "--grid", "4x"], "--grid must be"),
            ("too few colours", [photo, "-o", out, "--style", "smooth", "--colours", "1"], "--colours must be"),
            ("too many colours", [photo, "-o", out, "--style", "smooth", "--colours", "49"], "--colours must be"),
            ("colours for classic", [photo, "-o", out, "--colours", "8"], "are for --style smooth"),
            ("an unknown style", [photo, "-o", out, "--style", "fancy"], "--style is classic or smooth"),
            ("an unknown dither", [photo, "-o", out, "--style", "smooth", "--dither", "fs"], "--dither is none"),
            ("a name with a path", [photo, "-o", out, "--name", "../up"], "may hold only letters"),
            ("an unknown option", [photo, "-o", out, "--fast"], "unknown option --fast"),
            ("a value missing", [photo, "-o"], "-o needs a value"),
            ("two photos", [photo, photo, "-o", out], "one too many"),
            ("not a catalogue", [photo, "-o", d, "--catalogue", bad], "is not a catalogue document"),
            ("pictures outside the catalogue's folder",
             [photo, "-o", d, "--catalogue", os.path.join(out, "c.json")], "inside the catalogue's folder"),
        ]
        for name, args, said in cases:
            code, _, err = run(*args)
            first = err.splitlines()[0] if err else ""
            if code != 2 or said not in first or not first.startswith("tesserae-make: ") or "usage:" not in err:
                failures.append(f"{name}: exit {code}, stderr {err!r}")
        if os.path.exists(os.path.join(d, "colorImage_sunset.png")):
            failures.append("a refused run wrote a picture")

        catalogue = os.path.join(d, "catalogue.json")
        for style in ("classic", "smooth"):
            code, stdout, err = run(photo, "-o", os.path.join(d, "pics"), "--style", style, "--catalogue", catalogue)
            if code != 0 or "sunset: 40 x 40" not in stdout:
                failures.append(f"{style} run: exit {code}, {stdout!r} {err!r}")
        for kind in ("colorImage", "grayImage"):
            if not os.path.isfile(os.path.join(d, "pics", f"{kind}_sunset.png")):
                failures.append(f"no {kind}_sunset.png")
        with open(catalogue) as f:
            items = json.load(f)["items"]
        expected = [{"itemName": "sunset", "colorImageUrl": "{base}/pics/colorImage_sunset.png",
                     "grayImageUrl": "{base}/pics/grayImage_sunset.png", "videoToUnlock": False}]
        if items != expected:
            failures.append(f"the second run should replace the entry: {items}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(cases) + 3 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
