// Measures, in headless Chromium on a profile on disk (an incognito one keeps
// IndexedDB in memory), the store's one-second commit of a 1024² picture's progress
// (its bits, 128 KiB) two ways (not a test: nothing is asserted):
//   - the game's store: one IndexedDB record per key, the commit one readwrite
//     transaction putting that record (as site/pre.js does), until it completes;
//   - SQLite in wasm with its file in IndexedDB: the desktop's table in a database in an
//     IDBFS folder of its own, the commit one SQLite transaction, then FS.syncfs
//     writing the changed file back, until it calls back.
// Each on the same stores: the start-up benchmark's (100 settings, 50 pictures of 256²
// and two of 1024² started), and that with one 4096² picture more.
//
//   node tests/web/store-figures.mjs [commits]   (after scripts/build-web.sh, which builds SQLite for wasm)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { browserOptions } from "./support.mjs";

const commits = Number(process.argv[2] || 20);
const cache = process.env.TESSERAE_WEB_CACHE || path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), ".cache"), "tesserae-web");
const prefix = path.join(cache, "prefix");
if (!fs.existsSync(path.join(prefix, "lib", "libsqlite3.a"))) throw new Error(`no SQLite for wasm in ${prefix}: run scripts/build-web.sh`);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-store-figures-"));
execFileSync(
  "emcc",
  ["-O2", path.join(path.dirname(new URL(import.meta.url).pathname), "store_figures.c"), "-I" + path.join(prefix, "include"),
    path.join(prefix, "lib", "libsqlite3.a"), "-sFORCE_FILESYSTEM=1", "-lidbfs.js", "-sALLOW_MEMORY_GROWTH=1",
    "-sEXPORTED_RUNTIME_METHODS=ccall", "-o", path.join(dir, "store.js")],
  { env: { ...process.env, NODE_PATH: "/usr/share/nodejs" }, stdio: "inherit" }
);
fs.writeFileSync(path.join(dir, "index.html"), `<!doctype html><script>var Module = { noInitialRun: true, onRuntimeInitialized() { window.ready = true; } };</script><script src="store.js"></script>`);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((req, res) => {
  const file = path.join(dir, path.basename(new URL(req.url, "http://x").pathname) || "index.html");
  if (!fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" }).end(fs.readFileSync(file));
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-store-profile-"));
const context = await chromium.launchPersistentContext(profile, browserOptions());

const stores = [
  { name: "50 × 256² + 2 × 1024²", small: 100, n256: 50, n1024: 2, n4096: 0 },
  { name: "the same + 1 × 4096²", small: 100, n256: 50, n1024: 2, n4096: 1 },
];
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], min: s[0], max: s[s.length - 1] };
};
const ms = (x) => x.toFixed(2) + " ms";

try {
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.ready);
  for (const [i, store] of stores.entries()) {
    const figures = await page.evaluate(
      async ({ store, commits, i }) => {
        const sizes = [["setting_", store.small, 8], ["game_progress_s", store.n256, 8192], ["game_progress_m", store.n1024, 131072], ["game_progress_l", store.n4096, 2097152]];
        const done = (r) => new Promise((ok, fail) => { r.onsuccess = r.oncomplete = () => ok(r.result); r.onerror = r.onabort = () => fail(r.error); });
        const out = {};

        // The record store, with the browser's default durability and with "strict".
        for (const durability of ["default", "strict"]) {
          const open = indexedDB.open(`records-${i}-${durability}`, 1);
          open.onupgradeneeded = () => open.result.createObjectStore("prefs");
          const db = await done(open);
          let tx = db.transaction("prefs", "readwrite");
          for (const [p, count, bytes] of sizes)
            for (let k = 0; k < count; ++k) tx.objectStore("prefs").put({ t: 4, v: new Uint8Array(bytes), n: bytes * 8 }, p + k);
          await done(tx);
          const bits = new Uint8Array(131072);
          const call = [], whole = [];
          for (let c = 0; c < commits; ++c) {
            bits[0] = c;
            const start = performance.now();
            // As the page's commit: the bits copied out of the heap, one transaction.
            tx = db.transaction("prefs", "readwrite", { durability });
            tx.objectStore("prefs").put({ t: 4, v: bits.slice(), n: 1048576 }, "game_progress_m0");
            call.push(performance.now() - start);
            await done(tx);
            whole.push(performance.now() - start);
          }
          db.close();
          out["records, " + durability] = { call, whole, bytes: 131072 };
        }

        // SQLite in wasm, its file in an IDBFS folder of its own.
        for (const journal of ["MEMORY", "DELETE"]) {
          const folder = `/sqlite-${i}-${journal}`;
          FS.mkdir(folder);
          FS.mount(IDBFS, {}, folder);
          const sync = (populate) => new Promise((ok, fail) => FS.syncfs(populate, (e) => (e ? fail(e) : ok())));
          await sync(true);
          if (!Module.ccall("store_open", "number", ["string", "string"], [folder + "/tesserae.db", journal])) throw new Error("open");
          if (!Module.ccall("store_fill", "number", ["number", "number", "number", "number"], [store.small, store.n256, store.n1024, store.n4096])) throw new Error("fill");
          await sync(false);
          const call = [], whole = [];
          for (let c = 0; c < commits; ++c) {
            const start = performance.now();
            const spent = Module.ccall("store_commit", "number", ["string", "number", "number"], ["game_progress_m0", 131072, c]);
            if (spent < 0) throw new Error("commit");
            call.push(performance.now() - start);
            await sync(false);
            whole.push(performance.now() - start);
          }
          const bytes = FS.stat(folder + "/tesserae.db").size;
          Module.ccall("store_close", null, [], []);
          out["SQLite + IDBFS, journal " + journal] = { call, whole, bytes };
        }
        return out;
      },
      { store, commits, i }
    );
    console.log(`store: ${store.name}; ${commits} commits of a 1024² picture's progress each`);
    for (const [form, f] of Object.entries(figures)) {
      const w = stats(f.whole), c = stats(f.call);
      console.log(`  ${form}: until stored median ${ms(w.median)} (min ${ms(w.min)}, max ${ms(w.max)}); the call itself median ${ms(c.median)}; ${(f.bytes / 1024).toFixed(0)} KiB written a commit`);
    }
  }
} finally {
  await context.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
}
