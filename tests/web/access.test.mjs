// The screen reader's side of the page: the off-screen live region follows the game
// (the selected number and its tiles left after a paint), the completion dialog's
// buttons are real buttons the keyboard reaches with Tab and presses with Enter, and
// the browser's reduced motion reaches the game.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { DESKTOP, Game, launchBrowser, startSite, unpainted, WAIT_MS } from "./support.mjs";

let browser, site, game;
const home = (d) => d.screen === "home" && d.library.length > 0;

before(async () => {
  browser = await launchBrowser();
  site = await startSite({ ads: { enabled: false } });
  game = await Game.open(browser, { ...DESKTOP, reducedMotion: "reduce" }, site.url);
});

after(async () => {
  if (game) await game.context.close();
  if (browser) await browser.close();
  if (site) await site.stop();
});

const liveText = () => game.page.evaluate(() => document.getElementById("access-live").textContent);

test("the live region names the screen, then the selected number and its tiles left after a paint", async () => {
  await game.waitFor("the home screen", home);
  await game.page.waitForFunction(() => /Library screen/.test(document.getElementById("access-live").textContent), null, { timeout: WAIT_MS });
  assert.equal(await game.page.evaluate(() => Module.tesseraeAccess.reducedMotion), true, "prefers-reduced-motion reached the game");

  await game.clickName("Item_heart");
  await game.waitFor("the heart's board", (d) => d.board && d.board.item === "heart");
  let d;
  await game.clickName("NumberButton_2");
  d = await game.waitFor("number 2 selected", (d) => d.board.selectedNumber === 2);
  const before = d.board.numTiles["2"];
  const tile = unpainted(await game.tiles(), 2)[0];
  await game.click(await game.tilePoint(tile[0], tile[1]));
  d = await game.waitFor("the tile painted", (d) => d.board.numTiles["2"] === before - 1);
  const left = d.board.numTiles["2"];
  await game.page.waitForFunction((left) => document.getElementById("access-live").textContent.includes(`Number 2: ${left} left.`), left, { timeout: WAIT_MS });
  assert.match(await liveText(), new RegExp(`Number 2: ${left} left\\.`));
});

test("the completion dialog's buttons take the focus, Tab reaches each, and Enter presses one", async () => {
  // The fill tool paints a clicked tile's whole region: a few clicks finish the picture.
  await game.clickName("FillToolButton");
  const numbers = Object.keys((await game.dump()).board.numTiles).map(Number);
  for (const n of numbers) {
    await game.clickName(`NumberButton_${n}`);
    // Taken some frames later on a slow machine: a tile clicked before is a wrong one.
    await game.waitFor(`number ${n} selected`, (d) => d.board.selectedNumber === n);
    for (let left = unpainted(await game.tiles(), n); left.length > 0; left = unpainted(await game.tiles(), n)) {
      const before = left.length;
      await game.click(await game.tilePoint(left[0][0], left[0][1]));
      await game.waitFor(`number ${n} painted further`, (d) => d.board.isGameComplete || d.board.numTiles[String(n)] < before);
    }
  }
  await game.waitFor("the completion dialog", (d) => d.board.isGameComplete && d.access.dialog !== "");
  await game.page.waitForFunction(() => {
    const dialog = document.getElementById("access-dialog");
    return !dialog.hidden && dialog.contains(document.activeElement) && document.activeElement.tagName === "BUTTON";
  }, null, { timeout: WAIT_MS });
  const names = await game.page.evaluate(() => Array.from(document.querySelectorAll("#access-dialog button")).map((b) => b.dataset.name));
  assert.ok(names.includes("CloseButton"), names.join(", "));

  const reached = new Set();
  for (let i = 0; i < names.length; ++i) {
    reached.add(await game.page.evaluate(() => document.activeElement.dataset.name));
    await game.page.keyboard.press("Tab");
  }
  assert.deepEqual([...reached].sort(), [...names].sort(), "Tab reaches every button");
  assert.equal(await game.page.evaluate(() => document.activeElement.dataset.name), names[0], "and wraps inside the dialog");

  while ((await game.page.evaluate(() => document.activeElement.dataset.name)) !== "CloseButton") await game.page.keyboard.press("Tab");
  await game.page.keyboard.press("Enter");
  assert.deepEqual(await game.page.evaluate(() => Module.tesseraeAccessPressed), { name: "CloseButton", pressed: true });
  await game.waitFor("the completion dialog closed", (d) => d.completeDialog === false && d.access.dialog === "");
  await game.page.waitForFunction(() => document.getElementById("access-dialog").hidden, null, { timeout: WAIT_MS });
});
