// The game on a desktop: a 1280 x 800 page played with a mouse (the desktop paths:
// clicks, the wheel, Escape) in headless Chromium; and a locked picture unlocked by
// the simulated rewarded video.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { DESKTOP, Game, ROOT, launchBrowser, paintedCount, sleep, startSite, unpainted } from "./support.mjs";

let browser, site, game;
const home = (d) => d.screen === "home" && d.library.length > 0;

before(async () => {
  browser = await launchBrowser();
  site = await startSite({ ads: { enabled: false } });
  game = await Game.open(browser, DESKTOP, site.url);
});

after(async () => {
  if (game) await game.context.close();
  if (browser) await browser.close();
  if (site) await site.stop();
});

test("the page takes the desktop paths: a mouse, no touch", async () => {
  const d = await game.waitFor("the home screen", home);
  const state = await game.page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.tesseraeMobile]);
  assert.deepEqual(state, [1280, 800, false]);
  assert.ok(d.ui.some((u) => u.name === "Item_cat"));
  await game.page.screenshot({ path: path.join(ROOT, "docs", "screenshots", "web-desktop.png") });
});

let painted = 0;
test("a clicked picture opens; a clicked right tile paints, a wrong one does not", async () => {
  await game.clickName("Item_cat");
  let d = await game.waitFor("the cat's board", (d) => d.screen === "painting" && d.board && d.board.item === "cat");
  const n = d.board.selectedNumber;
  const tiles = await game.tiles();
  const right = unpainted(tiles, n)[0];
  const wrong = unpainted(tiles, n, true)[0];
  await game.click(await game.tilePoint(right[0], right[1]));
  d = await game.waitFor("a painted tile", (d) => paintedCount(d) === 1);
  await game.click(await game.tilePoint(wrong[0], wrong[1]));
  d = await game.waitFor("a wrong tile", (d) => d.board.errorTiles === 1);
  assert.equal(paintedCount(d), 1);
  painted = 1;
});

test("the wheel zooms the board about the pointer", async () => {
  const before = (await game.dump()).board;
  const p = await game.tilePoint(8, 8);
  await game.page.mouse.move(p.x, p.y);
  for (let i = 0; i < 5; ++i) {
    await game.page.mouse.wheel(0, -120);
    await sleep(60);
  }
  const d = await game.waitFor("a zoomed-in board", (d) => d.board.cameraSize < before.cameraSize);
  assert.equal(paintedCount(d), painted, "the wheel paints nothing");
});

test("Escape goes back; a reload finds the painted tile kept", async () => {
  await game.page.keyboard.press("Escape");
  await game.waitFor("the home screen after Escape", home);
  await game.stored();
  await game.reload();
  await game.waitFor("the home screen after the reload", home);
  await game.clickName("Item_cat");
  await game.waitFor("the cat kept", (d) => d.board && d.board.item === "cat" && paintedCount(d) === painted);
});

test("a finished picture shares as a PNG: a download where the browser cannot share files", async () => {
  await game.page.keyboard.press("Escape");
  await game.waitFor("home", home);
  await game.clickName("Item_heart");
  let d = await game.waitFor("the heart's board", (d) => d.board && d.board.item === "heart");
  // The fill tool paints a tapped tile's whole region: a few clicks finish the picture.
  await game.clickName("FillToolButton");
  for (const n of Object.keys(d.board.numTiles).map(Number)) {
    await game.clickName(`NumberButton_${n}`);
    for (let left = unpainted(await game.tiles(), n); left.length > 0; left = unpainted(await game.tiles(), n)) {
      const before = paintedCount(await game.dump());
      await game.click(await game.tilePoint(left[0][0], left[0][1]));
      await game.waitFor("the fill's tiles painted", (d) => paintedCount(d) > before);
    }
  }
  d = await game.waitFor("the completion dialog's share button", (d) => d.board.isGameComplete && d.ui.some((u) => u.name === "ShareButton"));
  await game.waitForStill("ShareButton"); // the dialog slides in
  const download = game.page.waitForEvent("download", { timeout: 15000 });
  await game.clickName("ShareButton");
  const file = await download;
  assert.match(file.suggestedFilename(), /\.png$/);
  const saved = path.join(os.tmpdir(), `tesserae-share-${process.pid}.png`);
  await file.saveAs(saved);
  const bytes = fs.readFileSync(saved);
  fs.rmSync(saved, { force: true });
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "a PNG file");
  assert.equal((await game.page.evaluate(() => Module.tesseraeLastShare)).via, "download");
});

test("the finished picture's time-lapse GIF and clean PNG arrive as downloads", async () => {
  // Sharing the screen capture closed the dialog: the finished heart opens on it again.
  await game.page.keyboard.press("Escape");
  await game.waitFor("home", home);
  await game.clickName("Item_heart");
  await game.waitFor("the GIF and PNG buttons", (d) => ["ShareGifButton", "SharePngButton"].every((n) => d.ui.some((u) => u.name === n)));
  await game.waitForStill("SharePngButton"); // the dialog slides in
  const cases = [
    { button: "ShareGifButton", name: /^heart-timelapse\.gif$/, type: "image/gif", magic: [0x47, 0x49, 0x46, 0x38] },
    { button: "SharePngButton", name: /^heart\.png$/, type: "image/png", magic: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a] },
  ];
  for (const c of cases) {
    const download = game.page.waitForEvent("download", { timeout: 15000 });
    await game.clickName(c.button);
    const file = await download;
    assert.match(file.suggestedFilename(), c.name);
    const saved = path.join(os.tmpdir(), `tesserae-share-${process.pid}-${file.suggestedFilename()}`);
    await file.saveAs(saved);
    const bytes = fs.readFileSync(saved);
    fs.rmSync(saved, { force: true });
    assert.deepEqual([...bytes.subarray(0, c.magic.length)], c.magic, c.button);
    const last = await game.page.evaluate(() => Module.tesseraeLastShare);
    assert.equal(last.via, "download");
    assert.equal(last.size, bytes.length);
    assert.equal(last.type, c.type);
  }
});

test("a locked picture opens after the simulated rewarded video, and stays unlocked after a reload", async () => {
  // A visit of its own, with the shipped adverts (interstitials far apart).
  site.setConfig({ adPeriod: 100000 });
  const ads = await Game.open(browser, DESKTOP, site.url);
  try {
    let d = await ads.waitFor("the home screen", home);
    assert.equal(d.library.find((i) => i.itemName === "sailboat").locked, true);
    await ads.waitFor("the simulated network's rewarded video loaded", (d) => d.rewardedReady);
    await ads.clickName("Item_sailboat");
    d = await ads.waitFor("the rewarded video", (d) => d.ui.some((u) => u.name === "RewardedCloseButton"));
    assert.equal(d.screen, "home", "nothing opens before the video");
    d = await ads.waitFor("the sailboat unlocked", (d) => d.library.find((i) => i.itemName === "sailboat").locked === false, 15000);
    await ads.stored();
    await ads.reload();
    d = await ads.waitFor("the home screen after the reload", home);
    assert.equal(d.library.find((i) => i.itemName === "sailboat").locked, false);
    await ads.clickName("Item_sailboat");
    await ads.waitFor("the sailboat's board, no video", (d) => d.screen === "painting" && d.board && d.board.item === "sailboat");
  } finally {
    await ads.context.close();
  }
});
