#!/usr/bin/env python3
"""Writes SITE/sw.js, the page's service worker, from the sw.js beside this script: it
names the version by a hash of every file it keeps and carries each file's own hash,
so the browser installs a new worker when any file changes and takes a file only whole.

usage: service_worker.py SITE
"""
import base64
import hashlib
import json
import pathlib
import sys

KEPT = ["index.html", "tesserae.js", "tesserae.wasm", "tesserae.data", "manifest.webmanifest", "icon-192.png",
        "icon-512.png"]


def main():
    site = pathlib.Path(sys.argv[1])
    template = pathlib.Path(__file__).with_name("site") / "sw.js"
    files = {n: "sha256-" + base64.b64encode(hashlib.sha256((site / n).read_bytes()).digest()).decode() for n in KEPT}
    version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
    text = template.read_text().replace("@VERSION@", version).replace("@FILES@", json.dumps(files, indent=2))
    target = site / "sw.js"
    if target.is_symlink():
        target.unlink()
    target.write_text(text)
    print(version)


if __name__ == "__main__":
    main()
