// Measures the web build in headless Chromium (not a test: nothing is asserted):
// bytes the page transfers, the time from navigation to the home screen, opening a
// 256 x 256 picture (the native board benchmark's work, timed in the page), and the
// page's own work a frame while a 256 x 256 board is panned.
//
//   node tests/web/figures.mjs [--start-up]   (after scripts/build-web.sh; --start-up: bytes and start-up only)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Game, KEY, PHONE, launchBrowser, pngOf, sleep, startCatalogue, startSite } from "./support.mjs";

// A 256 x 256 picture of random pixels over 40 seeded colours, as the benchmark's.
function randomPicture(size, seed) {
  let s = seed >>> 0;
  const next = () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  const palette = Array.from({ length: 40 }, () => [0, 0, 0].map(() => Math.floor(next() * 255)).concat(255));
  return Array.from({ length: size }, () => Array.from({ length: size }, () => palette[Math.floor(next() * 40)]));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-figures-"));
const rows = randomPicture(256, 7);
fs.writeFileSync(path.join(folder, "colorImage_big.png"), pngOf(rows));
fs.writeFileSync(path.join(folder, "grayImage_big.png"), pngOf(rows));
fs.writeFileSync(
  path.join(folder, "catalogue.json"),
  JSON.stringify({
    items: [{ itemName: "big", colorImageUrl: "{base}/colorImage_big.png", grayImageUrl: "{base}/grayImage_big.png", videoToUnlock: false }],
  })
);

const browser = await launchBrowser();
const site = await startSite({ ads: { enabled: false } });
const catalogue = await startCatalogue(site.origin, folder);
try {
  // Bytes and start-up: five fresh profiles, nothing cached. The bytes are what
  // crossed the network (compressed where it was), the page's and its service
  // worker's, headers included, until the worker has everything kept.
  site.setConfig({ ads: { enabled: false } });
  const visits = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext(PHONE);
    const sizes = {};
    const pending = [];
    context.on("requestfinished", (request) =>
      pending.push(
        request.sizes().then((s) => {
          const name = new URL(request.url()).pathname + (request.serviceWorker() ? " (worker)" : "");
          sizes[name] = (sizes[name] || 0) + s.responseBodySize + s.responseHeadersSize;
        })
      )
    );
    const page = await context.newPage();
    await page.goto(site.url);
    const homeMs = await page.waitForFunction(
      () => {
        if (!window.tesseraeReady) return false;
        const d = Module.tesseraeDump();
        return d && d.screen === "home" && d.library.length > 0 && d.library.every((i) => i.loaded) && performance.now();
      },
      null,
      { polling: "raf", timeout: 60000 }
    );
    const navigationToHome = await homeMs.jsonValue();
    // The worker, where there is one, has every file.
    await page.evaluate(() =>
      "serviceWorker" in navigator && document.querySelector("script[src='tesserae.js']")
        ? Promise.race([navigator.serviceWorker.ready, new Promise((r) => setTimeout(r, 3000))])
        : null
    );
    await sleep(500);
    await Promise.all(pending);
    const total = Object.values(sizes).reduce((a, b) => a + b, 0);
    visits.push({ navigationToHome, total, sizes });
    await context.close();
  }
  for (const v of visits) console.log(`visit: ${v.navigationToHome.toFixed(0)} ms to home, ${v.total} bytes, by file: ${JSON.stringify(v.sizes)}`);
  console.log(`bytes transferred on a first visit, median of 5: ${median(visits.map((v) => v.total))} (${(median(visits.map((v) => v.total)) / 1e6).toFixed(2)} MB)`);
  console.log(`navigation to home screen, median of 5 fresh profiles: ${median(visits.map((v) => v.navigationToHome)).toFixed(0)} ms`);

  // Opening a 256 x 256 picture and panning it, on the desktop paths.
  if (!process.argv.includes("--start-up")) await openAndPan();
} finally {
  await browser.close();
  await catalogue.stop();
  await site.stop();
  fs.rmSync(folder, { recursive: true, force: true });
}

async function openAndPan() {
  site.setConfig({ jsonUrl: catalogue.url, jsonBinSecretKey: KEY, ads: { enabled: false } });
  const game = await Game.open(browser, { viewport: { width: 540, height: 960 } }, site.url);
  await game.waitFor("the big picture", (d) => d.library.some((i) => i.itemName === "big" && i.loaded));
  await game.clickName("Item_big");
  await game.waitFor("its board", (d) => d.board && d.board.size === 256);
  await sleep(1000);
  const opens = [];
  for (let i = 0; i < 7; ++i) opens.push(await game.page.evaluate(() => JSON.parse(Module.ccall("tesserae_web_time_open", "string", [], []))));
  console.log(
    `open 256x256 in the page, median of 7: enabling ${median(opens.map((o) => o.enablingMs)).toFixed(1)} ms, ` +
      `enabling + first step ${median(opens.map((o) => o.openMs)).toFixed(1)} ms`
  );

  const frames = () => game.page.evaluate(() => JSON.parse(Module.ccall("tesserae_web_frame_stats", "string", [], [])));
  await sleep(500);
  await frames();
  const start = Date.now();
  const box = { x: 270, y: 420 };
  await game.page.mouse.move(box.x, box.y);
  for (let i = 0; i < 8; ++i) {
    await game.page.mouse.wheel(0, -120);
    await sleep(50);
  }
  await sleep(500);
  await frames();
  await game.page.mouse.down();
  for (let i = 0; i < 120; ++i) {
    const a = (i / 120) * 2 * Math.PI;
    await game.page.mouse.move(box.x + 120 * Math.cos(a), box.y + 120 * Math.sin(a));
    await sleep(16);
  }
  await game.page.mouse.up();
  const pan = await frames();
  const seconds = (Date.now() - start) / 1000;
  console.log(
    `panning the 256x256 board: ${pan.frames} frames in ${seconds.toFixed(1)} s (${(pan.frames / seconds).toFixed(1)} fps in ` +
      `software GL), the page's own work ${pan.meanMs.toFixed(2)} ms a frame (max ${pan.maxMs.toFixed(2)} ms)`
  );
  await game.context.close();
}
