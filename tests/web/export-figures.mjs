// Measures, in headless Chromium, how long the exports of a 4096² picture hold the
// page's frame (not a test: nothing is asserted). The page has no threads, so the
// export runner runs a job's steps in the frames; here each export of the open board's
// picture runs step by step (tesserae_web_time_export_steps) and its longest step is
// what a frame would hold. Beside it, the same work done in one go, as a single step
// did before the exports were cut into steps.
//
//   node tests/web/export-figures.mjs FOLDER   (after scripts/build-web.sh; FOLDER holds
//   catalogue.json and the pictures colorImage_big.png and grayImage_big.png, 4096²)
import { Game, KEY, launchBrowser, startCatalogue, startSite } from "./support.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node tests/web/export-figures.mjs FOLDER");
const browser = await launchBrowser();
const site = await startSite({ ads: { enabled: false } });
const catalogue = await startCatalogue(site.origin, folder);
try {
  site.setConfig({ jsonUrl: catalogue.url, jsonBinSecretKey: KEY, ads: { enabled: false } });
  const game = await Game.open(browser, { viewport: { width: 540, height: 960 } }, site.url);
  await game.waitFor("the big picture", (d) => d.library.some((i) => i.itemName === "big" && i.loaded), 120000);
  await game.clickName("Item_big");
  await game.waitFor("its board", (d) => d.board && d.board.size === 4096, 120000);
  for (const [which, name] of [[2, "clean PNG"], [1, "printable sheet"], [0, "GIF"]]) {
    const r = await game.page.evaluate((w) => JSON.parse(Module.ccall("tesserae_web_time_export_steps", "string", ["number"], [w])), which);
    console.log(
      `${name} of 4096²: ${r.steps} steps, the longest ${r.longestStepMs.toFixed(1)} ms, ${r.totalMs.toFixed(0)} ms in all; ` +
        `the work of the one step before, in one go: ${r.wholeMs.toFixed(0)} ms`
    );
  }
  await game.context.close();
} finally {
  await browser.close();
  await catalogue.stop();
  await site.stop();
}
