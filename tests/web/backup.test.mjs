// Backups in the browser: "Export my works" downloads the desktop's backup file and
// "Import" reads one through the file chooser, merging it. A page's backup imports in
// a fresh profile and in the desktop game, and the desktop's imports in the page; a
// file that is not a backup changes nothing.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { DESKTOP, Game, NATIVE, launchBrowser, paintedCount, startSite, unpainted } from "./support.mjs";

let browser, site, dir;
const home = (d) => d.screen === "home" && d.library.length > 0;
const progressOf = (d, name) => {
  const p = d.prefs["game_progress_" + name];
  return p ? [...p.value].filter((c) => c === "1").length : 0;
};
const worksOf = (d) => (d.prefs.mywork_items ? d.prefs.mywork_items.value.split("|") : []);

before(async () => {
  browser = await launchBrowser();
  site = await startSite({ ads: { enabled: false } });
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "tesserae-backup-"));
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.stop();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A fresh profile at the home screen.
async function visit() {
  const game = await Game.open(browser, DESKTOP, site.url);
  await game.waitFor("the home screen", home);
  return game;
}

async function settings(game, button) {
  await game.clickName("SettingsButton");
  await game.waitForStill(button);
  await game.clickName(button);
}

async function closeSettings(game) {
  await game.clickName("CloseButton");
  await game.waitFor("the settings closed", (d) => !d.ui.some((u) => u.name === "CloseButton"));
}

// Paints `count` right tiles of `name`, then goes back home with them stored.
async function paint(game, name, count) {
  await game.clickName("Item_" + name);
  let d = await game.waitFor(name + "'s board", (d) => d.screen === "painting" && d.board && d.board.item === name);
  const right = unpainted(await game.tiles(), d.board.selectedNumber).slice(0, count);
  for (const [i, t] of right.entries()) {
    await game.click(await game.tilePoint(t[0], t[1]));
    await game.waitFor("a painted tile", (d) => paintedCount(d) === i + 1);
  }
  await game.page.keyboard.press("Escape");
  await game.waitFor("home", home);
  await game.stored();
}

async function exportFrom(game, file) {
  const download = game.page.waitForEvent("download", { timeout: 15000 });
  await settings(game, "ExportWorksButton");
  const got = await download;
  assert.match(got.suggestedFilename(), /^tesserae-backup-\d{8}\.db$/);
  await got.saveAs(file);
  await closeSettings(game);
  return got.suggestedFilename();
}

// Imports `file`; resolves with the dump once the toast says how it went.
async function importInto(game, file) {
  const chooser = game.page.waitForEvent("filechooser", { timeout: 10000 });
  await settings(game, "ImportWorksButton");
  await (await chooser).setFiles(file);
  return game.waitFor("the import's toast", (d) => d.toast && /import|backup/i.test(d.toast.message || ""));
}

// The desktop game on data folder `data`: imports `file`, then exports its works into
// `pictures`; returns its dump after the import and the path it exported to.
function desktopImportThenExport(file, data, pictures) {
  const script = path.join(dir, "desktop.script");
  const dump = path.join(dir, "desktop-dump.json");
  fs.writeFileSync(
    script,
    [`pick ${file}`, "click SettingsButton", "wait 1", "click ImportWorksButton", "settle", `dump ${dump}`,
      "click ExportWorksButton", "settle", "quit"].join("\n") + "\n"
  );
  const config = path.join(dir, "noads.json");
  fs.writeFileSync(config, JSON.stringify({ ads: { enabled: false } }));
  const run = spawnSync(
    path.join(NATIVE, "tesserae"),
    ["--headless", "--size", "1280x800", "--data-dir", data, "--config", config, "--script", script],
    { env: { ...process.env, XDG_PICTURES_DIR: pictures }, encoding: "utf8", timeout: 60000 }
  );
  assert.equal(run.status, 0, `the desktop game failed:\n${run.stdout}\n${run.stderr}`);
  const exported = fs.readdirSync(pictures).filter((n) => /^tesserae-backup-.*\.db$/.test(n));
  assert.equal(exported.length, 1, "one backup exported: " + exported);
  return { dump: JSON.parse(fs.readFileSync(dump, "utf8")), exported: path.join(pictures, exported[0]) };
}

test("a backup exported from the page imports into a fresh profile, the desktop game, and back", async () => {
  const from = await visit();
  const file = path.join(dir, "from-page.db");
  let d;
  try {
    await paint(from, "cat", 2);
    await paint(from, "heart", 1);
    await exportFrom(from, file);
    d = await from.dump();
  } finally {
    await from.context.close();
  }
  const source = { cat: progressOf(d, "cat"), heart: progressOf(d, "heart"), works: worksOf(d) };
  assert.deepEqual([source.cat, source.heart], [2, 1]);

  const to = await visit();
  try {
    d = await to.dump();
    assert.equal(progressOf(d, "cat"), 0, "a fresh profile");
    d = await importInto(to, file);
    assert.equal(d.toast.message, "Your works were imported");
    assert.equal(progressOf(d, "cat"), source.cat);
    assert.equal(progressOf(d, "heart"), source.heart);
    assert.deepEqual(worksOf(d).sort(), [...source.works].sort());
    await closeSettings(to);
    // Kept: the merged values and files are in IndexedDB.
    await to.stored();
    await to.reload();
    d = await to.waitFor("home after the reload", home);
    assert.equal(progressOf(d, "cat"), source.cat);
    await to.clickName("Item_cat");
    await to.waitFor("the cat's tiles", (d) => d.board && d.board.item === "cat" && paintedCount(d) === source.cat);
  } finally {
    await to.context.close();
  }

  // The same file is the desktop's: it imports there, and the desktop's own export of
  // what it then holds imports in another fresh profile.
  const pictures = fs.mkdtempSync(path.join(dir, "pictures-"));
  const desktop = desktopImportThenExport(file, fs.mkdtempSync(path.join(dir, "data-")), pictures);
  assert.equal(progressOf(desktop.dump, "cat"), source.cat, "the desktop game took the page's backup");
  assert.equal(progressOf(desktop.dump, "heart"), source.heart);
  const again = await visit();
  try {
    d = await importInto(again, desktop.exported);
    assert.equal(d.toast.message, "Your works were imported");
    assert.equal(progressOf(d, "cat"), source.cat, "the page took the desktop's backup");
    assert.equal(progressOf(d, "heart"), source.heart);
  } finally {
    await again.context.close();
  }
});

test("a file that is not a backup is told so and changes nothing", async () => {
  const game = await visit();
  try {
    await paint(game, "fish", 1);
    const before = (await game.dump()).prefs;
    const foreign = path.join(dir, "other.db");
    const made = spawnSync("python3", ["-c", "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute('CREATE TABLE notes(text)'); c.commit()", foreign]);
    assert.equal(made.status, 0, String(made.stderr));
    const cases = [
      ["notes.db", "not a database at all"],
      ["empty.db", ""],
      ["other.db", null], // a database of another program's
    ];
    for (const [name, bytes] of cases) {
      const file = path.join(dir, name);
      if (bytes !== null) fs.writeFileSync(file, bytes);
      const d = await importInto(game, file);
      assert.equal(d.toast.message, "That file is not a Tesserae backup", name);
      assert.deepEqual(d.prefs, before, name + " changed nothing");
      await game.waitFor("the toast gone", (d) => !d.toast || !d.toast.message);
      await closeSettings(game);
    }
  } finally {
    await game.context.close();
  }
});
