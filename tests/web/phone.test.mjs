// The game on a phone: a 390 x 844 touch screen at pixel ratio 3, played with a
// finger, in headless Chromium. One page visit after another in one browser
// profile, so what IndexedDB kept is what the next visit finds.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import {
  Game,
  KEY,
  PHONE,
  ROOT,
  launchBrowser,
  paintedCount,
  pngOf,
  startCatalogue,
  startSite,
  unpainted,
} from "./support.mjs";

let browser, site, catalogue, game;
const shots = path.join(ROOT, "docs", "screenshots");

before(async () => {
  browser = await launchBrowser();
  site = await startSite();
  catalogue = await startCatalogue(site.origin);
  // Adverts off here; the rewarded video has a visit of its own.
  site.setConfig({ jsonUrl: catalogue.url, jsonBinSecretKey: KEY, ads: { enabled: false } });
  const context = await browser.newContext(PHONE);
  // Counts the vibrations the page asks for (headless Chromium has no motor).
  await context.addInitScript(() => {
    window.vibrations = [];
    navigator.vibrate = (ms) => (window.vibrations.push(ms), true);
  });
  game = new Game(await context.newPage(), context);
  await game.goto(site.url);
});

after(async () => {
  if (game) await game.context.close();
  if (browser) await browser.close();
  if (catalogue) await catalogue.stop();
  if (site) await site.stop();
});

// The home screen once the catalogue's pictures are in (they move the built-in ones).
const CATALOGUE = ["balloon", "butterfly", "penguin", "teapot", "umbrella"];
const home = (d) =>
  d.screen === "home" && CATALOGUE.every((n) => d.library.some((i) => i.itemName === n && i.loaded));

test("the page fills the phone's screen at its pixel ratio and opens on the home screen, the catalogue fetched across origins with the key", async () => {
  const d = await game.waitFor("the home screen with the catalogue", home);
  const size = await game.page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.tesseraeMobile]);
  assert.deepEqual(size, [1170, 2532, true]);
  assert.ok(d.library.some((i) => i.itemName === "heart"), "the built-in heart is in the library");
});

let painted = 0;
test("a tapped picture opens; a right tile paints and a wrong one does not", async () => {
  await game.tapName("Item_heart");
  let d = await game.waitFor("the heart's board", (d) => d.screen === "painting" && d.board && d.board.item === "heart");
  const n = d.board.selectedNumber;
  const tiles = await game.tiles();
  const right = unpainted(tiles, n)[0];
  const wrong = unpainted(tiles, n, true)[0];

  await game.tap(await game.tilePoint(right[0], right[1]));
  d = await game.waitFor("the right tile painted", (d) => paintedCount(d) === 1);
  assert.equal(d.board.errorTiles, 0);

  await game.tap(await game.tilePoint(wrong[0], wrong[1]));
  d = await game.waitFor("the wrong tile marked", (d) => d.board.errorTiles === 1);
  assert.equal(paintedCount(d), 1, "a wrong number paints nothing");
  assert.ok((await game.page.evaluate(() => window.vibrations.length)) >= 1, "a wrong paint vibrates the phone");
  painted = 1;
});

test("holding a finger on a tile, then moving it, paints every tile it passes of the number", async () => {
  const d0 = await game.dump();
  const n = d0.board.selectedNumber;
  const tiles = await game.tiles();
  // A run of unpainted tiles of the number side by side in one row.
  const free = new Set(unpainted(tiles, n).map((t) => `${t[0]},${t[1]}`));
  let run = [];
  for (const t of unpainted(tiles, n)) {
    const r = [t];
    while (free.has(`${r[r.length - 1][0] + 1},${t[1]}`)) r.push([r[r.length - 1][0] + 1, t[1]]);
    if (r.length > run.length) run = r;
  }
  assert.ok(run.length >= 3, "the picture has three tiles of a number in a row");
  run = run.slice(0, 4);
  const points = [];
  for (const t of run) points.push(await game.tilePoint(t[0], t[1]));
  await game.hold(points, 600);
  const d = await game.waitFor(`${run.length} more tiles painted`, (d) => paintedCount(d) === painted + run.length);
  const after = await game.tiles();
  for (const t of run) assert.ok(after.find((a) => a[0] === t[0] && a[1] === t[1])[3], `tile ${t} painted`);
  painted = paintedCount(d);
});

test("two fingers pinch the board to zoom it in", async () => {
  const before = (await game.dump()).board;
  const c = { x: 195, y: 380 };
  await game.pinch(c, 80, 300);
  const d = await game.waitFor("a smaller camera", (d) => d.board.cameraSize < before.cameraSize * 0.8);
  assert.ok(d.board.zoom > before.zoom, `zoom ${before.zoom} -> ${d.board.zoom}`);
  assert.equal(paintedCount(d), painted, "pinching paints nothing");
  let size = d.board.cameraSize;
  await game.waitFor("the camera at rest", (d) => {
    const still = d.board.cameraSize === size;
    size = d.board.cameraSize;
    return still;
  });
  await game.page.screenshot({ path: path.join(shots, "web-phone.png") });
});

test("turned to landscape, the canvas follows at the same pixel ratio", async () => {
  await game.page.setViewportSize({ width: 844, height: 390 });
  await game.page.waitForFunction(() => Module.canvas.width === 2532 && Module.canvas.height === 1170, null, { timeout: 10000 });
  await game.waitFor("the board on the wide screen", (d) => d.board && d.ui.some((u) => u.rect[0] + u.rect[2] > 1170));
  await game.page.setViewportSize(PHONE.viewport);
  await game.page.waitForFunction(() => Module.canvas.width === 1170 && Module.canvas.height === 2532, null, { timeout: 10000 });
});

test("the browser's back gesture goes back to the home screen, and a reload finds the progress kept", async () => {
  await game.page.goBack({ waitUntil: "commit" }).catch(() => {});
  let d = await game.waitFor("the home screen after back", home);
  assert.ok(game.page.url().startsWith(site.url), "back stayed on the game's page");
  await game.stored();
  await game.reload();
  d = await game.waitFor("the home screen after the reload", home);
  assert.ok(d.prefs.game_progress_heart, "the heart's progress is stored");
  await game.tapName("MyWorksTab");
  d = await game.waitFor("the heart in My works", (d) => d.tab === 1 && d.myWorks.some((w) => w.itemName === "heart"));
  await game.tapName("LibraryTab");
  d = await game.waitFor("the library tab", (d) => d.tab === 0);
  await game.tapName("Item_heart");
  d = await game.waitFor("the heart again", (d) => d.screen === "painting" && d.board && d.board.item === "heart");
  await game.waitFor(`${painted} painted tiles kept`, (d) => paintedCount(d) === painted);
  await game.page.keyboard.press("Escape");
  await game.waitFor("home after Escape", home);
});

test("a picture of the catalogue opens from its server", async () => {
  await game.tapName("Item_penguin");
  const d = await game.waitFor("the penguin's board", (d) => d.screen === "painting" && d.board && d.board.item === "penguin");
  assert.ok(d.board.size > 0);
  assert.match(catalogue.output(), /GET \/catalogue\.json 200/);
  assert.match(catalogue.output(), /OPTIONS \/catalogue\.json 204/, "the browser asked first, for the key header");
  await game.page.keyboard.press("Escape");
  await game.waitFor("home", home);
});

test("a PNG chosen in the file chooser becomes a puzzle, still in the create tab after a reload", async () => {
  // Three colours in bands: a puzzle of a few numbers.
  const colours = [
    [220, 60, 60, 255],
    [60, 160, 90, 255],
    [50, 90, 200, 255],
  ];
  const rows = Array.from({ length: 48 }, (_, y) => Array.from({ length: 48 }, () => colours[Math.floor(y / 16)]));
  const photo = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-photo-")), "bands.png");
  fs.writeFileSync(photo, pngOf(rows));

  await game.tapName("CreateTab");
  await game.waitFor("the create tab", (d) => d.tab === 2);
  const chooser = game.page.waitForEvent("filechooser", { timeout: 10000 });
  await game.tapName("CreateButton");
  await (await chooser).setFiles(photo);
  let d = await game.waitFor("the create screen", (d) => d.createScreen === true);
  await game.tapName("ApplyButton");
  d = await game.waitFor("the new puzzle's board", (d) => d.screen === "painting" && d.board && d.board.item);
  const item = d.board.item;
  await game.tapName("BackButton");
  await game.waitFor("home", (d) => d.screen === "home");
  await game.tapName("CreateTab");
  d = await game.waitFor(`${item} in the create tab`, (d) => d.tab === 2 && d.create.some((c) => c.itemName === item));

  await game.stored();
  await game.reload();
  await game.waitFor("home after the reload", home);
  await game.tapName("CreateTab");
  d = await game.waitFor(`${item} still in the create tab`, (d) => d.tab === 2 && d.create.some((c) => c.itemName === item));
  fs.rmSync(path.dirname(photo), { recursive: true, force: true });
});

test("a file that is not an image gets the desktop's toast and makes nothing", async () => {
  const before = (await game.dump()).create.length;
  const notImage = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-photo-")), "notes.png");
  fs.writeFileSync(notImage, "not a picture at all");
  const chooser = game.page.waitForEvent("filechooser", { timeout: 10000 });
  await game.tapName("CreateButton");
  await (await chooser).setFiles(notImage);
  const d = await game.waitFor("a toast", (d) => d.toast && d.toast.message);
  assert.equal(d.createScreen, false);
  assert.equal(d.create.length, before);
  fs.rmSync(path.dirname(notImage), { recursive: true, force: true });
});

test("without browser storage the game still runs and says once that progress can't be kept", async () => {
  const context = await browser.newContext(PHONE);
  await context.addInitScript(() => Object.defineProperty(window, "indexedDB", { value: undefined }));
  const page = await context.newPage();
  const visit = new Game(page, context);
  try {
    await visit.goto(site.url);
    const message = "Progress can't be kept: this browser's storage is unavailable or full";
    let d = await visit.waitFor("the storage toast", (d) => d.toast && d.toast.message === message);
    await visit.waitFor("the home screen", home);
    await visit.tapName("Item_heart");
    d = await visit.waitFor("a board all the same", (d) => d.board && d.board.item === "heart");
    const t = unpainted(await visit.tiles(), d.board.selectedNumber)[0];
    await visit.tap(await visit.tilePoint(t[0], t[1]));
    d = await visit.waitFor("a paint in memory", (d) => paintedCount(d) === 1);
    // The page stops writing once its store has failed, so a later failure is reported
    // by hand, as a write that failed again would report it: the game must not say it
    // a second time.
    await visit.page.evaluate(() => Module.ccall("tesserae_web_storage_failed", null, ["string"], ["QuotaExceededError"]));
    d = await visit.dump();
    const told = d.log.filter((l) => l.includes("Browser storage failed"));
    assert.equal(told.length, 1, "said once: " + told.join(" | "));
    assert.ok(!JSON.stringify(d.toast.queue).includes("can't be kept"), "not queued again");
  } finally {
    await context.close();
  }
});
