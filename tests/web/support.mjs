// What the browser suite shares: the page served by scripts/serve-web.sh from a
// folder of its own (with the config.json a test wants), the local catalogue server,
// headless Chromium through playwright-core (never a browser of its own), and a
// handle on the game in the page: its state dump, its UI rects in CSS pixels, and
// real touch and mouse input.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const SITE = process.env.TESSERAE_WEB_SITE || path.join(ROOT, "build-web", "site");
export const NATIVE = path.resolve(ROOT, process.env.BUILD_DIR || "build");
export const KEY = "web-suite-key";
// Generous: headless Chromium draws with a software GL on a shared machine.
export const WAIT_MS = 30000;

export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const DESKTOP = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 };

// The chromium on PATH, or $TESSERAE_CHROMIUM.
export function chromiumPath() {
  if (process.env.TESSERAE_CHROMIUM) return process.env.TESSERAE_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH (set TESSERAE_CHROMIUM)");
}

// How the suite starts Chromium: headless, software GL, no network of its own.
export function browserOptions() {
  const root = process.getuid?.() === 0;
  return {
    executablePath: chromiumPath(),
    headless: true,
    // Chromium will not start as root with its sandbox; anyone else keeps it.
    chromiumSandbox: !root,
    args: [
      "--use-gl=angle",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
    ],
  };
}

export async function launchBrowser() {
  return chromium.launch(browserOptions());
}

// Runs `command`, resolving with the first stdout match of `ready` (e.g. the
// address it prints); its output is kept for failure messages.
export function startProcess(command, args, { env = {}, ready }) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const onData = (d) => (output += d.toString());
  child.stderr.on("data", onData);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${command} did not start:\n${output}`)), WAIT_MS);
    child.stdout.on("data", (d) => {
      onData(d);
      const m = ready.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve({ match: m, output: () => output, stop: () => stopProcess(child) });
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${command} exited with ${code}:\n${output}`));
    });
  });
}

function stopProcess(child) {
  if (child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.removeAllListeners("exit");
    child.on("exit", () => resolve());
    child.kill("SIGTERM");
  });
}

// The built page in a folder of its own, with `config` as its config.json, served by
// scripts/serve-web.sh on a free port.
export async function startSite(config = {}) {
  if (!fs.existsSync(path.join(SITE, "tesserae.wasm"))) throw new Error(`no web build in ${SITE}: run scripts/build-web.sh`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-web-site-"));
  for (const name of fs.readdirSync(SITE))
    if (name !== "config.json") fs.symlinkSync(path.join(SITE, name), path.join(dir, name));
  fs.writeFileSync(path.join(dir, "config.json"), JSON.stringify(config));
  const server = await startProcess(path.join(ROOT, "scripts", "serve-web.sh"), [], {
    env: { PORT: "0", SITE_DIR: dir },
    ready: /at (http:\/\/127\.0\.0\.1:(\d+)\/)/,
  });
  return {
    url: server.match[1],
    origin: `http://127.0.0.1:${server.match[2]}`,
    // Read by the page at its next load.
    setConfig: (c) => fs.writeFileSync(path.join(dir, "config.json"), JSON.stringify(c)),
    stop: async () => {
      await server.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A catalogue (the sample one unless `root` is given) on a free port, readable from
// `origin`'s pages.
export async function startCatalogue(origin, root = path.join(NATIVE, "catalogue")) {
  const server = await startProcess(
    path.join(NATIVE, "tesserae-catalogue-server"),
    ["--root", root, "--port", "0", "--allow-origin", origin],
    { env: { TESSERAE_CATALOGUE_KEY: KEY }, ready: /at (http:\/\/127\.0\.0\.1:\d+\/catalogue\.json)/ }
  );
  return { url: server.match[1], output: server.output, stop: server.stop };
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// The game in a page.
export class Game {
  constructor(page, context) {
    this.page = page;
    this.context = context;
    this.errors = [];
    page.on("pageerror", (e) => this.errors.push(e.message));
  }

  static async open(browser, options, url) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const game = new Game(page, context);
    await game.goto(url);
    return game;
  }

  async goto(url) {
    await this.page.goto(url);
    await this.started();
  }

  async reload() {
    await this.page.reload();
    await this.started();
  }

  async started() {
    await this.page.waitForFunction(() => window.tesseraeReady || window.tesseraeFailure, null, { timeout: WAIT_MS });
    const failure = await this.page.evaluate(() => window.tesseraeFailure);
    if (failure) throw new Error("the page says: " + failure);
  }

  dump() {
    return this.page.evaluate(() => Module.tesseraeDump());
  }

  tiles() {
    return this.page.evaluate(() => Module.tesseraeTiles());
  }

  // Polls the dump until `test` holds; fails naming `what`, with the last dump's log.
  async waitFor(what, test, timeout = WAIT_MS) {
    const end = Date.now() + timeout;
    let d = null;
    while (Date.now() < end) {
      d = await this.dump();
      if (d && test(d)) return d;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what}; last log:\n${d ? d.log.slice(-20).join("\n") : "(no dump)"}`);
  }

  // Polls until the active UI object `name` is where the last dump had it: what slides
  // in (a dialog) has arrived.
  async waitForStill(name, timeout = WAIT_MS) {
    let last = null;
    return this.waitFor(`${name} at rest`, (d) => {
      const item = d.ui.find((u) => u.name === name);
      const rect = item ? item.rect.join(",") : null;
      const still = rect !== null && rect === last;
      last = rect;
      return still;
    }, timeout);
  }

  // Everything written to the data folder is in IndexedDB.
  async stored() {
    await this.page.waitForFunction(() => Module.tesseraeStorageIdle(), null, { timeout: WAIT_MS });
  }

  // Canvas pixels (the dump's) to CSS pixels of the page.
  async scale() {
    return this.page.evaluate(() => Module.canvas.getBoundingClientRect().width / Module.canvas.width);
  }

  // The centre, in CSS pixels, of the active UI object `name`.
  async centreOf(name, d = null) {
    d = d || (await this.dump());
    const item = d.ui.find((u) => u.name === name);
    if (!item) throw new Error(`no active UI object ${name}; ui: ${d.ui.map((u) => u.name).join(", ")}`);
    const s = await this.scale();
    return { x: (item.rect[0] + item.rect[2] / 2) * s, y: (item.rect[1] + item.rect[3] / 2) * s };
  }

  // Waits for the board's camera to hold still over two frames: it settles a frame or two
  // after the board opens and glides after a pinch, and a slow machine shows those frames
  // long enough for a point read then to be a tile off when the click lands.
  async cameraAtRest() {
    let last = null;
    await this.waitFor("the camera at rest", (d) => {
      if (!d.board) return false;
      const now = { frame: d.frame, at: JSON.stringify([d.board.cameraSize, d.board.cameraPosition]) };
      const still = last !== null && now.at === last.at && now.frame >= last.frame + 2;
      if (last === null || now.at !== last.at) last = now;
      return still;
    });
  }

  async tilePoint(x, y) {
    await this.cameraAtRest();
    const p = await this.page.evaluate(([x, y]) => Module.tesseraeTilePoint(x, y), [x, y]);
    if (!p) throw new Error(`no tile at ${x}, ${y} on screen`);
    return p;
  }

  // --- touch (a phone) ---

  async cdp() {
    if (!this.session) this.session = await this.context.newCDPSession(this.page);
    return this.session;
  }

  async touch(type, points) {
    const cdp = await this.cdp();
    await cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 2, radiusY: 2, force: 1 })),
    });
  }

  async tap(p) {
    await this.touch("touchStart", [p]);
    await sleep(80);
    await this.touch("touchEnd", []);
  }

  async tapName(name) {
    await this.tap(await this.centreOf(name));
  }

  // One finger held on `path[0]` for `holdMs`, then moved through the rest.
  async hold(path, holdMs) {
    await this.touch("touchStart", [path[0]]);
    await sleep(holdMs);
    for (const p of path.slice(1)) {
      for (let i = 1; i <= 4; ++i) {
        const q = path[path.indexOf(p) - 1];
        await this.touch("touchMove", [{ x: q.x + ((p.x - q.x) * i) / 4, y: q.y + ((p.y - q.y) * i) / 4 }]);
        await sleep(30);
      }
    }
    await sleep(100);
    await this.touch("touchEnd", []);
  }

  // Two fingers about `c`, from `d1` to `d2` apart, in `steps` moves.
  async pinch(c, d1, d2, steps = 12) {
    const at = (d) => [
      { x: c.x - d / 2, y: c.y },
      { x: c.x + d / 2, y: c.y },
    ];
    await this.touch("touchStart", at(d1));
    for (let i = 1; i <= steps; ++i) {
      await this.touch("touchMove", at(d1 + ((d2 - d1) * i) / steps));
      await sleep(40);
    }
    await this.touch("touchEnd", []);
  }

  // --- mouse (a desktop) ---

  async click(p) {
    await this.page.mouse.click(p.x, p.y, { delay: 60 });
  }

  async clickName(name) {
    await this.click(await this.centreOf(name));
  }
}

// Unpainted tiles of number `n` (or of any other number, with `other`), from the
// page's tile list: [x, y, number, painted].
export function unpainted(tiles, n, other = false) {
  return tiles.filter((t) => !t[3] && (other ? t[2] !== n : t[2] === n));
}

export function paintedCount(d) {
  return [...d.board.tileStatus].filter((c) => c === "1").length;
}

// A PNG of `rows` (arrays of [r, g, b, a]), top row first.
export function pngOf(rows) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const h = rows.length, w = rows[0].length;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.concat(rows.map((row) => Buffer.from([0, ...row.flat()])));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}
