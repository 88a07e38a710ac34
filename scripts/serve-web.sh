#!/usr/bin/env bash
# Serves the browser build (build-web/site/, made by scripts/build-web.sh) on
# 127.0.0.1 and prints the address to open. PORT picks the port (default 8080; 0
# takes a free one); SITE_DIR another site folder. Stop it with Ctrl-C.
#
#   scripts/serve-web.sh [--with-catalogue]
#
# The wasm, its data and its JavaScript go out precompressed where the browser takes
# it (the .br or .gz file beside each, with its Content-Encoding). --with-catalogue
# also starts the local catalogue server (the native build's, BUILD_DIR, default
# build) with its sample pictures, where the site's config.json says (its "jsonUrl",
# on 127.0.0.1) and with its key ("jsonBinSecretKey"), allowed for this page's origin.
set -euo pipefail
cd "$(dirname "$0")/.."
site=${SITE_DIR:-build-web/site}
catalogue=0
for arg in "$@"; do
  case $arg in
    --with-catalogue) catalogue=1 ;;
    *)
      echo "usage: scripts/serve-web.sh [--with-catalogue]" >&2
      exit 2
      ;;
  esac
done
if [ ! -f "$site/index.html" ]; then
  echo "serve-web: no $site/index.html; run scripts/build-web.sh first" >&2
  exit 1
fi
exec python3 -u - "$site" "${PORT:-8080}" "$catalogue" "${BUILD_DIR:-build}" <<'EOF_PY'
import email.utils, functools, http.server, json, os, signal, subprocess, sys, threading, urllib.parse

site, port, with_catalogue, native = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", sys.argv[4]

def say(text):
    sys.stderr.write("serve-web: " + text + "\n")

# Beside a file, what the browser may take instead: (suffix, Content-Encoding), best first.
ENCODINGS = [(".br", "br"), (".gz", "gzip")]

class Handler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles wasm while it downloads only when it is served as such.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json", ".data": "application/octet-stream"}

    def accepted(self):
        accepted = set()
        for part in self.headers.get("Accept-Encoding", "").split(","):
            name, _, params = part.strip().partition(";")
            if params.strip().replace(" ", "") not in ("q=0", "q=0.0", "q=0.00", "q=0.000"):
                accepted.add(name.strip().lower())
        return accepted

    def send_head(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            return super().send_head()
        encodings = [(path + suffix, name) for suffix, name in ENCODINGS if os.path.isfile(path + suffix)]
        if not encodings:
            return super().send_head()
        accepted = self.accepted()
        for file, name in encodings:
            if name in accepted:
                return self.send_file(file, self.guess_type(path), name)
        return self.send_file(path, self.guess_type(path), None)

    # A file as it is, with the Content-Type of the file it stands for.
    def send_file(self, file, content_type, encoding):
        stat = os.stat(file)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError):
                pass
        f = open(file, "rb")
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
        self.end_headers()
        return f

    def end_headers(self):
        # A rebuilt game is picked up on the next load (its service worker checks).
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        say(fmt % args)

server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
origin = f"http://127.0.0.1:{server.server_address[1]}"
child = None
if with_catalogue:
    try:
        with open(os.path.join(site, "config.json")) as f:
            config = json.load(f)
    except (OSError, ValueError) as e:
        say(f"--with-catalogue reads the catalogue's address and key from {site}/config.json: {e}")
        sys.exit(1)
    where = urllib.parse.urlsplit(str(config.get("jsonUrl", "")))
    key = config.get("jsonBinSecretKey")
    if where.scheme != "http" or where.hostname != "127.0.0.1" or not where.port:
        say(f'--with-catalogue needs "jsonUrl" in {site}/config.json to be http://127.0.0.1:PORT/...')
        sys.exit(1)
    if not isinstance(key, str) or not key or key == "@KEY@":
        say(f'--with-catalogue needs the catalogue key, "jsonBinSecretKey", in {site}/config.json '
            "(a new build writes one where there is no config.json)")
        sys.exit(1)
    exe = os.path.join(native, "tesserae-catalogue-server")
    if not os.access(exe, os.X_OK):
        say(f"no {exe}; run scripts/build-web.sh first")
        sys.exit(1)
    # The key goes by the environment, out of the process list.
    child = subprocess.Popen([exe, "--root", os.path.join(native, "catalogue"), "--port", str(where.port),
                              "--catalogue", where.path or "/catalogue.json", "--allow-origin", origin],
                             env={**os.environ, "TESSERAE_CATALOGUE_KEY": key}, stdout=subprocess.PIPE, text=True)
    line = child.stdout.readline()
    if not line:
        say("the catalogue server did not start")
        sys.exit(1)
    print("Catalogue: " + line.strip(), flush=True)
    # Its later lines, the requests, go on to the terminal.
    threading.Thread(target=lambda: [sys.stderr.write(l) for l in child.stdout], daemon=True).start()
# Stopped like Ctrl-C, so the catalogue server stops with it.
def stop(*_):
    raise KeyboardInterrupt
signal.signal(signal.SIGTERM, stop)
print(f"Serving {site} at {origin}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
finally:
    if child:
        child.terminate()
        child.wait()
EOF_PY
