"""The shipped nginx site (packaging/nginx/tesserae-catalogue.conf) run as the test's
own user under a temporary prefix on a loopback port: the tests' nginx.conf includes a
copy of the site in which only the listening address, the folder and the paths of the
key and origins files differ. Used by the CTest test and by the browser suite."""

import os
import re
import shutil
import socket
import subprocess
import sys

SKIP = 77  # CTest's skip code


def find_nginx():
    return shutil.which("nginx") or next((p for p in ("/usr/sbin/nginx",) if os.access(p, os.X_OK)), None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def site_for_test(site_text, port, root, key_file, origins_file):
    """The shipped site with the test's paths; fails if the site no longer has the
    lines it changes, so the test never runs some other configuration."""
    replacements = [
        (r"^\s*listen 80;\n", "    listen 127.0.0.1:%d;\n" % port),
        (r"^\s*listen \[::\]:80;\n", ""),
        (r"^\s*root /var/www/tesserae-catalogue;", "    root %s;" % root),
        (r"include /etc/nginx/tesserae-catalogue-key\.conf;", "include %s;" % key_file),
        (r"include /etc/nginx/tesserae-catalogue-origins\.conf;", "include %s;" % origins_file),
    ]
    for pattern, replacement in replacements:
        site_text, count = re.subn(pattern, lambda _m, r=replacement: r, site_text, flags=re.M)
        if count != 1:
            raise RuntimeError("the site file no longer matches %r once (%d times)" % (pattern, count))
    return site_text


class Nginx:
    """nginx on 127.0.0.1:port serving `root`, with `key` and `origins` configured."""

    def __init__(self, work, site, root, key, origins):
        self.binary = find_nginx()
        if not self.binary:
            print("SKIP: nginx is not installed (scripts/install-deps.sh installs nginx-light)")
            sys.exit(SKIP)
        self.work = os.path.join(work, "nginx")
        os.makedirs(os.path.join(self.work, "temp"), exist_ok=True)
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        key_file = os.path.join(self.work, "key.conf")
        with open(key_file, "w") as f:
            f.write('set $tesserae_catalogue_key "%s";\n' % key)
        os.chmod(key_file, 0o600)
        origins_file = os.path.join(self.work, "origins.conf")
        with open(origins_file, "w") as f:
            f.writelines('"%s" $http_origin;\n' % o for o in origins)
        with open(site) as f:
            text = site_for_test(f.read(), self.port, root, key_file, origins_file)
        site_copy = os.path.join(self.work, "tesserae-catalogue.conf")
        with open(site_copy, "w") as f:
            f.write(text)
        temp = os.path.join(self.work, "temp")
        self.conf = os.path.join(self.work, "nginx.conf")
        self.access_log = os.path.join(self.work, "access.log")
        self.error_log = os.path.join(self.work, "error.log")
        self.pid_file = os.path.join(self.work, "nginx.pid")
        with open(self.conf, "w") as f:
            # Run as root (as CI does), nginx hands its workers to an unprivileged user.
            if os.geteuid() == 0:
                f.write("user nobody nogroup;\n")
            f.write("worker_processes 2;\npid %s;\nerror_log %s info;\nevents { worker_connections 1024; }\n"
                    "http {\n  access_log %s;\n" % (self.pid_file, self.error_log, self.access_log))
            for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
                f.write("  %s_temp_path %s/%s;\n" % (kind, temp, kind))
            f.write("  include %s;\n}\n" % site_copy)
        if os.geteuid() == 0:
            # The workers read the folder as that user.
            for path in (work, self.work):
                os.chmod(path, 0o755)
        self.process_pid = None

    def command(self, *extra):
        return [self.binary, "-p", self.work, "-c", self.conf, "-e", self.error_log, *extra]

    def check(self):
        """nginx -t of the configuration: (ok, what it said)."""
        run = subprocess.run(self.command("-t"), capture_output=True, text=True)
        return run.returncode == 0, run.stdout + run.stderr

    def start(self):
        # As a daemon, nginx returns once its sockets listen: no wait for it to come up.
        run = subprocess.run(self.command(), capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError("nginx did not start:\n%s%s%s" % (run.stdout, run.stderr, self.errors()))

    def master_pid(self):
        """From the pid file, or, while the daemon has not written it yet, the process
        started with this configuration (its path is this run's own)."""
        try:
            with open(self.pid_file) as f:
                return int(f.read())
        except (OSError, ValueError):
            pass
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    line = f.read()  # the master retitles itself: one string
            except OSError:
                continue
            if entry.isdigit() and line.startswith(b"nginx: master process") and self.conf.encode() in line:
                return int(entry)
        return None

    def stop(self):
        import select
        import signal

        pid = self.master_pid()
        if pid is None:
            return
        try:
            fd = os.pidfd_open(pid)
        except OSError:
            return  # gone already
        try:
            os.kill(pid, signal.SIGTERM)
            select.select([fd], [], [], 30)  # until the master has gone
        finally:
            os.close(fd)

    def errors(self):
        try:
            with open(self.error_log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def access(self):
        with open(self.access_log, errors="replace") as f:
            return f.read()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()


def serve(argv):
    """For the browser suite: publishes SAMPLE with PUBLISH into a new folder, serves it
    with SITE on a free loopback port for pages of ORIGIN, prints one line
      serving at http://127.0.0.1:PORT/catalogue.json, access log PATH
    and serves until SIGTERM or SIGINT, then stops nginx and removes the folder."""
    import argparse
    import signal
    import tempfile

    parser = argparse.ArgumentParser(prog="nginx_site.py")
    parser.add_argument("--publish", required=True)
    parser.add_argument("--from", dest="sample", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--origin", action="append", default=[])
    args = parser.parse_args(argv)
    with tempfile.TemporaryDirectory(prefix="tesserae-nginx-") as work:
        root = os.path.join(work, "site")
        nginx = Nginx(work, args.site, root, args.key, args.origin)
        subprocess.run([args.publish, root, "--base", nginx.base, "--from", args.sample], check=True,
                       stdout=subprocess.DEVNULL)
        stop = []
        for s in (signal.SIGTERM, signal.SIGINT):
            signal.signal(s, lambda *_: stop.append(True))
        with nginx:
            print("serving at %s/catalogue.json, access log %s" % (nginx.base, nginx.access_log), flush=True)
            while not stop:
                signal.pause()


if __name__ == "__main__":
    serve(sys.argv[1:])
