// A photo made into a Smooth puzzle in the page and by the native tesserae-make: the
// same PNG bytes, colour and grey, so the browser build's arithmetic is the desktop's.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { DESKTOP, Game, NATIVE, launchBrowser, pngOf, startSite } from "./support.mjs";

let browser, site, game, dir;

before(async () => {
  browser = await launchBrowser();
  site = await startSite({ ads: { enabled: false } });
  game = await Game.open(browser, DESKTOP, site.url);
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-create-"));
});

after(async () => {
  if (game) await game.context.close();
  if (browser) await browser.close();
  if (site) await site.stop();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A landscape photo: a sky and hills in gradients, a sun, and seeded sensor noise,
// so the importer averages, clusters and cleans up real work.
function photoRows(width, height) {
  let seed = 12345;
  const noise = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return ((seed >>> 16) % 13) - 6;
  };
  const ch = (v) => Math.max(0, Math.min(255, Math.round(v) + noise()));
  return Array.from({ length: height }, (_, y) =>
    Array.from({ length: width }, (_, x) => {
      const u = x / width, v = y / height;
      let c = [90 + 140 * v, 150 + 60 * v, 230 - 60 * v];
      if (Math.hypot(u - 0.7, v - 0.25) < 0.08) c = [255, 235, 170];
      if (v > 0.55 + 0.08 * Math.sin(u * 9)) c = [70 + 50 * u, 130 - 30 * v, 60];
      if (v > 0.8) c = [40, 80 + 40 * u, 140];
      return [ch(c[0]), ch(c[1]), ch(c[2]), 255];
    })
  );
}

test("the page and the native maker make the same Smooth puzzle, byte for byte", async () => {
  const photo = path.join(dir, "hills.png");
  fs.writeFileSync(photo, pngOf(photoRows(320, 240)));

  await game.waitFor("the home screen", (d) => d.screen === "home");
  await game.clickName("CreateTab");
  await game.waitFor("the create tab", (d) => d.tab === 2);
  const chooser = game.page.waitForEvent("filechooser", { timeout: 10000 });
  await game.clickName("CreateButton");
  await (await chooser).setFiles(photo);
  await game.waitFor("the create screen", (d) => d.createScreen === true);
  await game.clickName("StyleSmoothButton");
  let d = await game.waitFor("Smooth chosen", (d) => d.prefs.create_style && d.prefs.create_style.value === 1);
  const colours = d.prefs.create_colours ? d.prefs.create_colours.value : 16;
  await game.clickName("ApplyButton");
  d = await game.waitFor("the new puzzle's board", (d) => d.screen === "painting" && d.board && d.board.item);
  const item = d.board.item;

  const read = (name) => game.page.evaluate((file) => Array.from(FS.readFile("/data/" + file)), name);
  const page = {
    color: Buffer.from(await read(`colorImage_${item}.png`)),
    gray: Buffer.from(await read(`grayImage_${item}.png`)),
  };

  // The create screen opens at a 40 × 40 grid.
  execFileSync(path.join(NATIVE, "tesserae-make"), [
    photo, "-o", dir, "--style", "smooth", "--colours", String(colours), "--grid", "40", "--name", "native",
  ]);
  const native = {
    color: fs.readFileSync(path.join(dir, "colorImage_native.png")),
    gray: fs.readFileSync(path.join(dir, "grayImage_native.png")),
  };
  assert.ok(page.color.length > 100, "the page wrote its colour picture");
  assert.ok(page.color.equals(native.color), `colour PNGs differ (${page.color.length} and ${native.color.length} bytes)`);
  assert.ok(page.gray.equals(native.gray), "grey PNGs differ");
});
