#!/usr/bin/env python3
"""Writes SITE/sw.js, the page's service worker, from the sw.js beside this script: it
names the version by a hash of every file it keeps and carries each file's own hash,
so the browser installs a new worker when any file changes and takes a file only whole.
The version also goes into SITE/index.html, which asks for every file of its own
version by name (?v=VERSION), so a page's files all come from one version.

usage: service_worker.py SITE    (prints the version)
"""
import base64
import hashlib
import json
import pathlib
import re
import sys

KEPT = ["index.html", "tesserae.js", "tesserae.wasm", "tesserae.data", "manifest.webmanifest", "icon-192.png",
        "icon-512.png"]


# The line of index.html that carries its version.
VERSION_LINE = re.compile(r'(tesseraeVersion = ")[^"]*(")')


def integrity(data):
    return "sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode()


def main():
    site = pathlib.Path(sys.argv[1])
    template = pathlib.Path(__file__).with_name("site") / "sw.js"
    index = (site / "index.html").read_text()
    if not VERSION_LINE.search(index):
        sys.exit(f"service_worker.py: {site}/index.html has no tesseraeVersion line")
    # The version: the other files as they are and the page without its version.
    # The music tracks, fetched after the home screen, beside the page.
    music = sorted("music/" + p.name for p in (site / "music").glob("*.ogg"))
    files = {n: integrity((site / n).read_bytes()) for n in KEPT + music if n != "index.html"}
    files["index.html"] = integrity(VERSION_LINE.sub(r"\1\2", index).encode())
    version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
    index = VERSION_LINE.sub(r"\g<1>" + version + r"\2", index)
    if (site / "index.html").is_symlink():
        (site / "index.html").unlink()
    (site / "index.html").write_text(index)
    files["index.html"] = integrity(index.encode())
    text = template.read_text().replace("@VERSION@", version).replace("@FILES@", json.dumps(files, indent=2))
    target = site / "sw.js"
    if target.is_symlink():
        target.unlink()
    target.write_text(text)
    print(version)


if __name__ == "__main__":
    main()
