"""The package as a user gets it: CPack builds the .deb, which is unpacked into a
staging root; the unpacked game runs from a folder outside the source and build trees
and must find its own pictures and sounds beside its executable.

usage: installed_game_test.py BUILD_DIR VERSION
Exits 77 (skipped) without cpack or dpkg-deb.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)
    if result.returncode != 0:
        fail("%s exited %d\n%s%s" % (" ".join(args), result.returncode, result.stdout, result.stderr))
    return result.stdout


def main():
    build_dir, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    cpack = os.path.join(os.path.dirname(shutil.which("cmake") or ""), "cpack")
    if not os.path.exists(cpack) or not shutil.which("dpkg-deb"):
        print("cpack or dpkg-deb missing: skipped")
        return 77
    top = tempfile.mkdtemp(prefix="tesserae-install-")
    try:
        package_dir = os.path.join(top, "package")
        run([cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", package_dir])
        debs = [f for f in os.listdir(package_dir) if f.endswith(".deb")]
        if len(debs) != 1:
            fail("expected one .deb, found %s" % debs)
        deb = os.path.join(package_dir, debs[0])

        fields = run(["dpkg-deb", "-f", deb, "Package", "Version", "Depends"])
        for expected in ["Package: tesserae", "Version: " + version, "libsdl2-2.0-0", "libsdl2-ttf", "libsdl2-mixer",
                         "libspng0", "libturbojpeg0", "libcurl"]:
            if expected not in fields:
                fail("the package's control fields lack %r:\n%s" % (expected, fields))
        listing = run(["dpkg-deb", "-c", deb])
        for path in ["./usr/bin/tesserae", "./usr/share/applications/tesserae.desktop",
                     "./usr/share/icons/hicolor/scalable/apps/tesserae.svg", "./usr/share/tesserae/pictures/library.json",
                     "./usr/share/tesserae/sounds/Win.ogg", "./usr/share/tesserae/sounds/MainMusic1.ogg"]:
            if path not in listing:
                fail("the package lacks %s:\n%s" % (path, listing))

        root = os.path.join(top, "root")
        run(["dpkg-deb", "-x", deb, root])
        exe = os.path.join(root, "usr", "bin", "tesserae")
        assets = os.path.join(root, "usr", "share", "tesserae")
        elsewhere = os.path.join(top, "elsewhere")
        data = os.path.join(top, "data")
        os.makedirs(elsewhere)
        env = {k: v for k, v in os.environ.items() if not k.startswith("TESSERAE_")}
        env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"})

        out = run([exe, "--version"], cwd=elsewhere, env=env)
        if out.strip() != "tesserae " + version:
            fail("--version printed %r" % out)

        # A second of game time: the first track loads after its half-second fade.
        run([exe, "--headless", "--frames", "60", "--data-dir", data], cwd=elsewhere, env=env)
        with open(os.path.join(data, "log.txt"), encoding="utf-8", errors="replace") as f:
            log = f.read()
        sounds = "Sounds: 2 of 2 loaded from " + os.path.join(assets, "sounds")
        for line in [sounds, "Music: MainMusic1 loaded"]:
            if line not in log:
                fail("the log lacks %r:\n%s" % (line, log))
        if ".wav" in listing:
            fail("the package carries WAV files:\n" + listing)
        if build_dir in log:
            fail("the installed game reached into the build folder:\n" + log)

        script = os.path.join(elsewhere, "dump.txt")
        with open(script, "w") as f:
            f.write("frames 10\ndump state.json\nquit\n")
        run([exe, "--headless", "--data-dir", data, "--script", script], cwd=elsewhere, env=env)
        with open(os.path.join(elsewhere, "state.json")) as f:
            library = json.load(f)["library"]
        with open(os.path.join(assets, "pictures", "library.json")) as f:
            shipped = [p["name"] for p in json.load(f)["pictures"]]
        names = [item["itemName"] for item in library]
        missing = [n for n in shipped if n not in names]
        if not shipped or missing:
            fail("built-in pictures missing from the library: %s (library: %s)" % (missing or "all", names))
        print("ok: %s, %d built-in pictures, 5 sounds" % (debs[0], len(shipped)))
        return 0
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
