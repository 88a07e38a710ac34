// The game as an installed app, in headless Chromium: kept by its service worker on
// the first visit, played offline with the pictures seen before, and a new version
// taken whole at the next start. The site is a folder of its own whose page and
// script each say which version they are, so a mix of two would show.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { chromium } from "playwright-core";
import {
  DESKTOP,
  Game,
  KEY,
  ROOT,
  SITE,
  WAIT_MS,
  browserOptions,
  paintedCount,
  startCatalogue,
  startProcess,
  unpainted,
} from "./support.mjs";

const CATALOGUE = ["balloon", "butterfly", "penguin", "teapot", "umbrella"];
const home = (d) =>
  d.screen === "home" && CATALOGUE.every((n) => d.library.some((i) => i.itemName === n && i.loaded));

let context, dir, profile, server, catalogue, game;

// The built site as version `mark`: its page and script copied with the mark, the
// rest linked, and its service worker written for them.
function deploy(mark) {
  for (const name of fs.readdirSync(SITE)) {
    if (name === "config.json" || name === "sw.js" || /^(index\.html|tesserae\.js(\..*)?)$/.test(name)) continue;
    if (!fs.existsSync(path.join(dir, name))) fs.symlinkSync(path.join(SITE, name), path.join(dir, name));
  }
  const page = fs.readFileSync(path.join(SITE, "index.html"), "utf8");
  fs.writeFileSync(
    path.join(dir, "index.html"),
    page.replace("</head>", `<script>window.tesseraeMark = { page: "${mark}" };</script>\n</head>`)
  );
  const script = fs.readFileSync(path.join(SITE, "tesserae.js"), "utf8");
  fs.writeFileSync(path.join(dir, "tesserae.js"), script + `\nwindow.tesseraeMark.script = "${mark}";\n`);
  return execFileSync("python3", [path.join(ROOT, "platform", "web", "service_worker.py"), dir], { encoding: "utf8" }).trim();
}

const marks = () => game.page.evaluate(() => window.tesseraeMark);
// Waits in the page until its worker controls it, or a new version waits to take over.
const registration = (what) =>
  game.page.evaluate(async (what) => {
    for (;;) {
      const r = await navigator.serviceWorker.getRegistration();
      if (what === "waiting" ? r && r.waiting : navigator.serviceWorker.controller) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }, what);

// A start of the app: a new page, the others closed.
async function start() {
  const page = await context.newPage();
  for (const other of context.pages()) if (other !== page) await other.close();
  game = new Game(page, context);
  await game.goto(server.url);
}

let versionA;
before(async () => {
  if (!fs.existsSync(path.join(SITE, "sw.js"))) throw new Error(`no web build in ${SITE}: run scripts/build-web.sh`);
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-web-offline-"));
  versionA = deploy("A");
  const s = await startProcess(path.join(ROOT, "scripts", "serve-web.sh"), [], {
    env: { PORT: "0", SITE_DIR: dir },
    ready: /at (http:\/\/127\.0\.0\.1:(\d+)\/)/,
  });
  server = { url: s.match[1], stop: s.stop };
  catalogue = await startCatalogue(`http://127.0.0.1:${s.match[2]}`);
  fs.writeFileSync(
    path.join(dir, "config.json"),
    JSON.stringify({ jsonUrl: catalogue.url, jsonBinSecretKey: KEY, ads: { enabled: false } })
  );
  // A profile on disk, as a player's: an incognito one cannot install the app.
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-web-profile-"));
  context = await chromium.launchPersistentContext(profile, { ...browserOptions(), ...DESKTOP });
});

after(async () => {
  if (context) await context.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  if (catalogue) await catalogue.stop();
  if (server) await server.stop();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test("the first visit keeps the game: its worker controls the page and it can be installed", async () => {
  await start();
  const d = await game.waitFor("the home screen with the catalogue", home);
  assert.ok(d.log.some((l) => l.includes("Sounds: 2 of 2 loaded")), "the effects decode in the browser");
  await registration("controlled");
  const cdp = await game.cdp();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  const { errors } = await cdp.send("Page.getAppManifest");
  assert.deepEqual(errors, []);
  assert.deepEqual(await game.page.evaluate(() => caches.keys()), [`tesserae-${versionA}`]);
  await game.waitFor("the first track decoded", (d) => d.log.some((l) => l.includes("Music: MainMusic1 loaded")));
  await game.stored();
});

test("offline, a reload shows the pictures seen before and one is opened and painted; online again, the paint is kept", async () => {
  await context.setOffline(true);
  await game.reload();
  let d = await game.waitFor("the home screen offline, the catalogue's pictures from the data folder", home);
  assert.deepEqual(await marks(), { page: "A", script: "A" });

  await game.clickName("Item_penguin");
  d = await game.waitFor("the penguin's board", (d) => d.screen === "painting" && d.board && d.board.item === "penguin");
  const right = unpainted(await game.tiles(), d.board.selectedNumber)[0];
  await game.click(await game.tilePoint(right[0], right[1]));
  await game.waitFor("a painted tile", (d) => paintedCount(d) === 1);
  await game.page.keyboard.press("Escape");
  await game.waitFor("home, the picture put away", (d) => d.screen === "home" && !!d.prefs.game_progress_penguin);
  await game.stored();

  await context.setOffline(false);
  await game.reload();
  await game.waitFor("the home screen online", home);
  await game.clickName("Item_penguin");
  d = await game.waitFor("the penguin again", (d) => d.screen === "painting" && d.board && d.board.item === "penguin");
  assert.equal(paintedCount(d), 1, "the tile painted offline is kept");
});

// The worker of `version` is the active one.
async function activeVersion(version) {
  for (;;) {
    for (const worker of context.serviceWorkers()) {
      const state = await worker
        .evaluate(() => [VERSION, self.registration.active && self.registration.active.state, !!self.registration.waiting])
        .catch(() => null);
      if (state && state[0] === version && state[1] === "activated" && !state[2]) return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The caches the page's origin holds, by version.
const kept = () => game.page.evaluate(() => caches.keys());

test("a new version is fetched in the background, then used whole from the next start", async () => {
  const versionB = deploy("B");
  assert.notEqual(versionB, versionA);
  // The old version plays while the new one downloads.
  await game.reload();
  assert.deepEqual(await marks(), { page: "A", script: "A" });
  await registration("waiting");
  await game.waitFor("the home screen", home);
  // Started again with the page still open: the new version takes over first, unless
  // the old one is busy; either way the page is of one version.
  await game.reload();
  const again = await marks();
  assert.ok(["A", "B"].includes(again.page) && again.script === again.page, `one version: ${JSON.stringify(again)}`);
  await game.waitFor("the home screen", home);

  // Closed, and opened after the new version took over: that one, whole.
  await game.page.close();
  await activeVersion(versionB);
  await start();
  assert.deepEqual(await marks(), { page: "B", script: "B" });
  await game.waitFor("the home screen of the new version", home);
  assert.deepEqual((await kept()).sort(), [`tesserae-${versionA}`, `tesserae-${versionB}`].sort());
  await game.clickName("Item_penguin");
  const d = await game.waitFor("the penguin", (d) => d.screen === "painting" && d.board && d.board.item === "penguin");
  assert.equal(paintedCount(d), 1, "the progress outlives the version");
  await game.page.keyboard.press("Escape");

  // One more: the newest and the one before it are kept, no older.
  const versionC = deploy("C");
  await registration("waiting");
  await game.page.close();
  await activeVersion(versionC);
  await start();
  assert.deepEqual(await marks(), { page: "C", script: "C" });
  await game.waitFor("the home screen of the newest version", home);
  assert.deepEqual((await kept()).sort(), [`tesserae-${versionB}`, `tesserae-${versionC}`].sort());
});
