#!/usr/bin/env python3
"""The catalogue published with scripts/publish-catalogue.sh and served by the shipped
nginx site on loopback, played through by the headless game:

- the site's answers: the document only with the key (401 without it, nothing cached),
  pictures to anyone with ETag, Last-Modified, a long Cache-Control and 304s, gzip for
  the document, CORS for the listed origin only, the preflight without the key, and
  nothing else of the folder;
- the game fetches the document with the key, downloads every picture and caches it
  (a second run asks for no picture again);
- with a wrong key the game is refused 401, logs why and says "Couldn't load new
  pictures".

usage: nginx_catalogue.py [--check-only] GAME PUBLISH_SCRIPT SAMPLE_CATALOGUE SITE_FILE
  --check-only: only `nginx -t` of the site as the test configures it.
Exits 77 (skipped) where nginx is not installed.
"""

import gzip
import http.client
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nginx_site import Nginx  # noqa: E402

KEY = "catalogue-key_42"
PAGE = "http://127.0.0.1:8080"
SAMPLE = ["penguin", "balloon", "teapot", "umbrella", "butterfly"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def ask(nginx, path, headers=None, method="GET"):
    connection = http.client.HTTPConnection("127.0.0.1", nginx.port, timeout=30)
    connection.request(method, path, headers=headers or {})
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, {k.lower(): v for k, v in reply.getheaders()}, body


def check_answers(nginx):
    status, headers, body = ask(nginx, "/catalogue.json", {"secret-key": KEY})
    check(status == 200, "the document with the key: %d" % status)
    check(headers.get("content-type", "").startswith("application/json"), "document type: %s" % headers)
    check(headers.get("cache-control") == "private, max-age=60", "document caching: %s" % headers)
    check(headers.get("vary", "").lower().find("origin") >= 0, "document Vary: %s" % headers)
    items = json.loads(body)["items"]
    check([i["itemName"] for i in items] == SAMPLE, "document items: %s" % items)
    check(all(i["colorImageUrl"].startswith(nginx.base + "/") for i in items), "URLs under the site: %s" % items)

    status, headers, body = ask(nginx, "/catalogue.json", {"secret-key": KEY, "Accept-Encoding": "gzip"})
    check(status == 200 and headers.get("content-encoding") == "gzip", "the document gzipped: %s" % headers)
    check(status == 200 and json.loads(gzip.decompress(body))["items"] == items, "the gzipped document reads back")

    for what, headers in [("no key", {}), ("empty", {"secret-key": ""}), ("wrong", {"secret-key": KEY + "x"}),
                          ("prefix", {"secret-key": KEY[:-1]}), ("other case", {"secret-key": KEY.upper()}),
                          ("other header", {"Authorization": KEY})]:
        for method in ("GET", "HEAD"):
            status, reply, body = ask(nginx, "/catalogue.json", headers, method)
            check(status == 401, "%s %s: %d, not 401" % (what, method, status))
            check(b"items" not in body, "%s: the document leaked" % what)
            check(reply.get("cache-control") == "no-store", "%s: a refusal may be cached: %s" % (what, reply))

    status, headers, body = ask(nginx, "/colorImage_penguin.png")
    check(status == 200 and body.startswith(b"\x89PNG"), "a picture without any key: %d" % status)
    check(headers.get("content-type") == "image/png", "picture type: %s" % headers)
    check(headers.get("cache-control") == "public, max-age=2592000", "picture caching: %s" % headers)
    etag, modified = headers.get("etag"), headers.get("last-modified")
    check(bool(etag) and bool(modified), "picture validators: %s" % headers)
    for what, condition in [("If-None-Match", {"If-None-Match": etag or "-"}),
                            ("If-Modified-Since", {"If-Modified-Since": modified or "-"})]:
        status, headers, body = ask(nginx, "/colorImage_penguin.png", condition)
        check(status == 304 and not body, "%s: %d" % (what, status))
        check(headers.get("cache-control") == "public, max-age=2592000", "%s keeps the caching: %s" % (what, headers))

    # Only the document and the pictures are served, never what else the folder holds.
    for path in ["/", "/notes.txt", "/.hidden.png", "/nothing.png", "/../catalogue.json", "/%2e%2e/etc/passwd",
                 "/catalogue.json.bak", "/sub/.x.png"]:
        status, _, body = ask(nginx, path, {"secret-key": KEY})
        check(status in (400, 403, 404), "%s: %d" % (path, status))
        check(b"not for anyone" not in body, "%s: served a file it must not" % path)
    status, _, _ = ask(nginx, "/colorImage_penguin.png", {"Content-Type": "text/plain"}, "POST")
    check(status in (403, 405), "POST to a picture: %d" % status)
    status, _, _ = ask(nginx, "/catalogue.json", {"secret-key": KEY, "X-Big": "x" * 9000})
    check(status in (400, 431, 494), "a header past the size limit: %d" % status)

    # Across origins: the listed page reads every answer, refusals included, and its
    # preflight is answered without the key; another origin reads nothing.
    preflight = {"Origin": PAGE, "Access-Control-Request-Method": "GET", "Access-Control-Request-Headers": "secret-key"}
    status, headers, _ = ask(nginx, "/catalogue.json", preflight, "OPTIONS")
    check(status == 204, "the preflight: %d" % status)
    check(headers.get("access-control-allow-origin") == PAGE, "preflight origin: %s" % headers)
    check(headers.get("access-control-allow-methods") == "GET, HEAD", "preflight methods: %s" % headers)
    check(headers.get("access-control-allow-headers") == "secret-key", "preflight headers: %s" % headers)
    status, headers, _ = ask(nginx, "/catalogue.json", dict(preflight, Origin="http://127.0.0.1:9999"), "OPTIONS")
    check(status == 403 and not any(k.startswith("access-control") for k in headers),
          "another origin's preflight: %d %s" % (status, headers))
    for what, path, headers, want_status, readable in [
        ("the document", "/catalogue.json", {"Origin": PAGE, "secret-key": KEY}, 200, True),
        ("its refusal", "/catalogue.json", {"Origin": PAGE}, 401, True),
        ("a picture", "/grayImage_teapot.png", {"Origin": PAGE}, 200, True),
        ("another origin", "/catalogue.json", {"Origin": "http://127.0.0.1:9999", "secret-key": KEY}, 200, False),
        ("an origin alike", "/catalogue.json", {"Origin": PAGE + ".evil", "secret-key": KEY}, 200, False),
    ]:
        status, reply, _ = ask(nginx, path, headers)
        check(status == want_status, "%s across origins: %d" % (what, status))
        check((reply.get("access-control-allow-origin") == PAGE) == readable, "%s readable: %s" % (what, reply))
        check(readable or "access-control-allow-origin" not in reply, "%s: %s" % (what, reply))


def play(game, work, nginx, name, key):
    """The headless game with the site as its catalogue; its dump and log."""
    data = os.path.join(work, "data-" + name)
    config = os.path.join(work, "config-%s.json" % name)
    with open(config, "w") as f:
        json.dump({"jsonUrl": nginx.base + "/catalogue.json"}, f)
    script = os.path.join(work, "script-%s.txt" % name)
    dump = os.path.join(work, "dump-%s.json" % name)
    with open(script, "w") as f:
        # The document, then each picture's two images (the caps only stop a hang).
        f.write("settle 60\nsettle 60\nsettle 60\nwait 0.2\ndump %s\nquit\n" % dump)
    env = dict(os.environ, TESSERAE_CATALOGUE_KEY=key)
    run = subprocess.run([game, "--headless", "--data-dir", data, "--config", config, "--script", script],
                         capture_output=True, text=True, env=env, timeout=300)
    if run.returncode != 0:
        raise RuntimeError("the game exited %d:\n%s" % (run.returncode, run.stderr[-3000:]))
    with open(dump) as f, open(os.path.join(data, "log.txt"), errors="replace") as log:
        return json.load(f), log.read(), data


def check_game(game, work, nginx):
    requests_before = nginx.access().count("\n")
    dump, log, data = play(game, work, nginx, "good", KEY)
    items = {i["itemName"]: i for i in dump["library"]}
    check(not dump.get("libraryWaiting"), "pictures still waiting: %s" % dump.get("libraryWaiting"))
    for name in SAMPLE:
        check(items.get(name, {}).get("loaded"), "%s not in the library, loaded: %s" % (name, sorted(items)))
        for kind in ("colorImage", "grayImage"):
            check(os.path.isfile(os.path.join(data, "%s_%s.png" % (kind, name))), "%s_%s.png not cached" % (kind, name))
    check(dump["toast"]["message"] == "", "a toast on success: %s" % dump["toast"])
    check(KEY not in log, "the key is in the game's log")
    access = nginx.access().splitlines()[requests_before:]
    check(sum('"GET /catalogue.json HTTP/1.1" 200' in line for line in access) == 1, "document requests: %s" % access)
    check(sum(".png HTTP/1.1\" 200" in line for line in access) == 2 * len(SAMPLE), "picture requests: %s" % access)

    # Again on the same data: the pictures come from the cache.
    requests_before = nginx.access().count("\n")
    dump, log, data = play(game, work, nginx, "good", KEY)
    access = nginx.access().splitlines()[requests_before:]
    check(not any(".png" in line for line in access), "pictures fetched again: %s" % access)
    check(all(i.get("loaded") for i in dump["library"] if i["itemName"] in SAMPLE), "cached pictures not loaded")

    dump, log, data = play(game, work, nginx, "refused", "not-the-key")
    check(dump["toast"]["message"] == "Couldn't load new pictures", "no toast when refused: %s" % dump["toast"])
    check("HTTP status 401" in log, "the log does not say why: %s" % log[-2000:])
    check(not any(i["itemName"] in SAMPLE for i in dump["library"]), "refused, yet pictures came in")
    check('"GET /catalogue.json HTTP/1.1" 401' in nginx.access(), "nginx did not refuse the key")


def main():
    args = sys.argv[1:]
    check_only = bool(args) and args[0] == "--check-only"
    if check_only:
        args = args[1:]
    if len(args) != 4:
        sys.exit(__doc__)
    game, publish, sample, site = args
    with tempfile.TemporaryDirectory(prefix="tesserae-nginx-") as work:
        root = os.path.join(work, "site")
        nginx = Nginx(work, site, root, KEY, [PAGE])
        if check_only:
            os.makedirs(root)
            ok, said = nginx.check()
            print(said)
            sys.exit(0 if ok else 1)
        subprocess.run([publish, root, "--base", nginx.base, "--from", sample], check=True)
        # Beside the catalogue, things a host must never hand out.
        with open(os.path.join(root, "notes.txt"), "w") as f:
            f.write("not for anyone")
        with open(os.path.join(root, ".hidden.png"), "w") as f:
            f.write("not for anyone")
        with nginx:
            check_answers(nginx)
            check_game(game, work, nginx)
            if failures:
                print(nginx.errors()[-3000:])
    if failures:
        sys.exit("%d checks failed" % len(failures))
    print("the nginx site served the catalogue as the game needs it")


if __name__ == "__main__":
    main()
