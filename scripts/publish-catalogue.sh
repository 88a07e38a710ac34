#!/usr/bin/env bash
# Lays out a catalogue as a folder any static host can serve (nginx, a bucket, a CDN):
#
#   scripts/publish-catalogue.sh DIR --base URL [--from SOURCE]
#
# SOURCE (default: build/catalogue, the sample catalogue the build makes) holds the
# pictures as colorImage_NAME.png and grayImage_NAME.png, and either a catalogue.json
# whose picture URLs start with "{base}" (as the build and tesserae-make write it) or
# none, when every picture pair found is listed by name, unlocked. URL is the address
# DIR will be served at (e.g. https://pictures.example/catalogue); "{base}" becomes it.
#
# DIR gets catalogue.json and the pictures it lists, plain files only (no links), each
# readable by all. DIR must be new or empty. The key is no part of it: the host asks
# for it (docs/catalogue.md says how).
set -euo pipefail

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

out="" base="" from=""
while [ $# -gt 0 ]; do
  case "$1" in
    --base) [ $# -ge 2 ] || usage; base=$2; shift 2 ;;
    --from) [ $# -ge 2 ] || usage; from=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "publish-catalogue: unknown option $1" >&2; usage ;;
    *) [ -z "$out" ] || usage; out=$1; shift ;;
  esac
done
[ -n "$out" ] && [ -n "$base" ] || usage
if [ -z "$from" ]; then from="$(cd "$(dirname "$0")/.." && pwd)/build/catalogue"; fi

exec python3 - "$out" "$base" "$from" <<'PY'
import json, os, re, shutil, sys

out, base, source = sys.argv[1:4]

def fail(message):
    sys.exit("publish-catalogue: " + message)

if not re.fullmatch(r"https?://[A-Za-z0-9.\-\[\]:]+(/[A-Za-z0-9._~\-/%]*)?", base):
    fail("--base takes an http(s) address with no query, e.g. https://pictures.example/catalogue")
base = base.rstrip("/")
if not os.path.isdir(source):
    fail("%s is not a folder (build first, or give --from)" % source)
if os.path.exists(out) and (not os.path.isdir(out) or os.listdir(out)):
    fail("%s exists and is not an empty folder" % out)

# What the game accepts as a name: a plain file name part, nothing that would alias
# another picture's files.
def safe_name(name):
    return (isinstance(name, str) and 0 < len(name.encode()) <= 100 and name not in (".", "..")
            and not re.search(r"[/\\|\x00-\x1f\x7f]", name)
            and not name.lower().startswith(("colorimage_", "grayimage_"))
            and not re.fullmatch(r"c[0-9]+", name))

def picture_file(name):
    path = os.path.join(source, name)
    if not os.path.isfile(path) or os.path.islink(path):
        fail("%s is not a plain file in %s" % (name, source))
    with open(path, "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            fail("%s is not a PNG" % path)
    return path

template = os.path.join(source, "catalogue.json")
if os.path.exists(template):
    with open(template, encoding="utf-8") as f:
        try:
            document = json.load(f)
        except ValueError as e:
            fail("%s is not JSON: %s" % (template, e))
    items = document.get("items") if isinstance(document, dict) else None
    if not isinstance(items, list):
        fail("%s has no \"items\" list" % template)
else:
    names = sorted(n[len("colorImage_"):-4] for n in os.listdir(source)
                   if n.startswith("colorImage_") and n.endswith(".png")
                   and os.path.isfile(os.path.join(source, "grayImage_" + n[len("colorImage_"):])))
    items = [{"itemName": n, "colorImageUrl": "{base}/colorImage_%s.png" % n,
              "grayImageUrl": "{base}/grayImage_%s.png" % n, "videoToUnlock": False} for n in names]
if not items:
    fail("no pictures to publish in %s" % source)

copies = {}
for item in items:
    name = item.get("itemName") if isinstance(item, dict) else None
    if not safe_name(name):
        fail("refusing the entry %r: not a name the game takes" % (name,))
    for key in ("colorImageUrl", "grayImageUrl"):
        url = item.get(key)
        if not isinstance(url, str):
            fail("%s has no %s" % (name, key))
        if url.startswith("{base}/"):
            file = url[len("{base}/"):]
            if "/" in file or file.startswith("."):
                fail("%s: %s names a file outside the folder" % (name, url))
            copies[file] = picture_file(file)
            item[key] = base + "/" + file
        elif not url.startswith(("http://", "https://")):
            fail("%s: %s is neither under {base} nor an address" % (name, url))

os.makedirs(out, exist_ok=True)
for file, path in sorted(copies.items()):
    shutil.copyfile(path, os.path.join(out, file))
    os.chmod(os.path.join(out, file), 0o644)
with open(os.path.join(out, "catalogue.json"), "w", encoding="utf-8") as f:
    json.dump({"items": items}, f, indent=2)
    f.write("\n")
os.chmod(out, 0o755)
os.chmod(os.path.join(out, "catalogue.json"), 0o644)
print("publish-catalogue: %d pictures, %d files and catalogue.json in %s, for %s/catalogue.json"
      % (len(items), len(copies), out, base))
print("publish-catalogue: serve the pictures to anyone, the document only with the secret-key header"
      " (packaging/nginx/tesserae-catalogue.conf, docs/catalogue.md)")
PY
