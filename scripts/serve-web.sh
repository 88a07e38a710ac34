#!/usr/bin/env bash
# Serves the browser build (build-web/site/, made by scripts/build-web.sh) on
# 127.0.0.1 and prints the address to open. PORT picks the port (default 8080; 0
# takes a free one). Stop it with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
site=${SITE_DIR:-build-web/site}
if [ ! -f "$site/index.html" ]; then
  echo "serve-web: no $site/index.html; run scripts/build-web.sh first" >&2
  exit 1
fi
exec python3 -u - "$site" "${PORT:-8080}" <<'EOF_PY'
import functools, http.server, sys

site, port = sys.argv[1], int(sys.argv[2])

class Handler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles wasm while it downloads only when it is served as such.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json", ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt game is picked up on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        sys.stderr.write("serve-web: " + (fmt % args) + "\n")

server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
print(f"Serving {site} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF_PY
