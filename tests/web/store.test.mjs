// The store in the browser: two tabs of the game on one profile paint different
// pictures, or the same one, and neither loses the other's work, even when neither has
// heard of the other's list or tiles; a tab's older tiles never bring back a picture
// the other started again; and a tab that dies (no pagehide, no pause) keeps what it
// painted a second before.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { DESKTOP, Game, WAIT_MS, launchBrowser, paintedCount, sleep, startSite, unpainted } from "./support.mjs";

let browser, site, context;
const home = (d) => d.screen === "home" && d.library.length > 0;
const progressOf = (d, name) => {
  const p = d.prefs["game_progress_" + name];
  return p ? [...p.value].filter((c) => c === "1").length : 0;
};

before(async () => {
  browser = await launchBrowser();
  site = await startSite({ ads: { enabled: false } });
  context = await browser.newContext(DESKTOP);
});

after(async () => {
  if (context) await context.close();
  if (browser) await browser.close();
  if (site) await site.stop();
});

async function tab(on = context) {
  const game = new Game(await on.newPage(), on);
  await game.goto(site.url);
  await game.waitFor("the home screen", home);
  return game;
}

// The tab hears nothing of the others' commits from now on, as when they write in the
// same moment.
async function deafen(game) {
  await game.page.evaluate(() => {
    Module.tesseraePrefs.channel.close();
    Module.tesseraePrefs.channel = null;
  });
}

// Opens `name` and paints one right tile (the k-th unpainted); resolves once the tab's
// store holds it.
async function paintOne(game, name, k = 0) {
  await game.clickName("Item_" + name);
  await game.waitFor(name + "'s board", (d) => d.screen === "painting" && d.board && d.board.item === name);
  const d = await game.dump();
  const right = unpainted(await game.tiles(), d.board.selectedNumber)[k];
  await game.click(await game.tilePoint(right[0], right[1]));
  await game.waitFor("a painted tile", (d) => paintedCount(d) >= 1);
  // Committed within a second, with no Back or pause.
  await game.waitFor(name + "'s progress in the store", (d) => progressOf(d, name) >= 1);
  await game.stored();
}

test("two tabs painting different pictures keep both after a reload of each", async () => {
  const a = await tab();
  const b = await tab();
  await paintOne(a, "cat");
  await paintOne(b, "heart");
  for (const game of [a, b]) {
    await game.reload();
    const d = await game.waitFor("home after the reload", home);
    assert.equal(progressOf(d, "cat"), 1, "the cat's tile is kept");
    assert.equal(progressOf(d, "heart"), 1, "the heart's tile is kept");
    const works = d.prefs.mywork_items.value.split("|");
    assert.ok(works.includes("cat") && works.includes("heart"), "both are in my works: " + works);
  }
  await a.page.close();
  await b.page.close();
});

test("two tabs adding to the works list at once, neither hearing the other, keep both", async () => {
  // A profile of its own, so the list starts empty.
  const profile = await browser.newContext(DESKTOP);
  try {
    const a = await tab(profile);
    const b = await tab(profile);
    // B hears nothing of A's commits, as when both write in the same moment.
    await deafen(b);
    await paintOne(a, "cat");
    await paintOne(b, "heart");
    const works = (d) => (d.prefs.mywork_items ? d.prefs.mywork_items.value.split("|").sort() : []);
    // B's write found A's list and wrote both, and B took that as its own.
    await b.waitFor("B's list merged", (d) => works(d).join() === "cat,heart");
    const c = await tab(profile);
    assert.deepEqual(works(await c.dump()), ["cat", "heart"], "stored merged");
  } finally {
    await profile.close();
  }
});

test("two tabs painting the same picture, neither hearing the other, keep both tabs' tiles", async () => {
  const profile = await browser.newContext(DESKTOP);
  try {
    const a = await tab(profile);
    const b = await tab(profile);
    await deafen(b);
    await paintOne(a, "cat", 0);
    await paintOne(b, "cat", 1);
    // B's write found A's tile and wrote both; B's board paints A's tile too.
    await b.waitFor("B's tiles united", (d) => progressOf(d, "cat") === 2 && paintedCount(d) === 2);
    const c = await tab(profile);
    assert.equal(progressOf(await c.dump(), "cat"), 2, "stored united");
    // Back writes each tab's copy of the recording back: the stored one keeps both tiles.
    for (const game of [a, b]) {
      await game.page.keyboard.press("Escape");
      await game.waitFor("home", home);
      await game.stored();
    }
    for (const end = Date.now() + WAIT_MS; (await recordedTiles(a, "/data/cat.timelapse")).size < 2; await sleep(100))
      if (Date.now() > end) throw new Error("the stored recording lost a tab's tile");
  } finally {
    await profile.close();
  }
});

test("a tab's older tiles do not bring back a picture another tab started again", async () => {
  const profile = await browser.newContext(DESKTOP);
  try {
    const a = await tab(profile);
    const b = await tab(profile);
    await paintOne(b, "cat", 0);
    // A starts the picture again, as its replay does, and B does not hear of it.
    await deafen(b);
    await a.page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const tx = Module.tesseraePrefs.db.transaction("prefs", "readwrite");
          const os = tx.objectStore("prefs");
          os.put({ t: 0, e: 4242, w: 1 }, "item_status_cat");
          os.put({ t: 0, e: 4243, w: 1 }, "game_progress_cat");
          tx.oncomplete = resolve;
          tx.onerror = () => reject(tx.error);
        })
    );
    const d = await b.dump();
    const right = unpainted(await b.tiles(), d.board.selectedNumber)[0];
    await b.click(await b.tilePoint(right[0], right[1]));
    // B's write is refused and B reads the picture back as it is: started again.
    await b.waitFor("B's board opened again", (d) => d.toast.message.includes("started again") && paintedCount(d) === 0);
    await b.stored();
    const c = await tab(profile);
    assert.equal(progressOf(await c.dump(), "cat"), 0, "nothing of B's came back");
  } finally {
    await profile.close();
  }
});

// The tiles of a recording as IndexedDB holds it (board/time_lapse_recording.h).
const recordedTiles = async (game, path) => {
  const bytes = await game.page.evaluate(
    (path) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("/data");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const got = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get(path);
          got.onsuccess = () => resolve(got.result ? Array.from(got.result.contents) : []);
          got.onerror = () => reject(got.error);
        };
      }),
    path
  );
  const tiles = new Set();
  let pos = 9;
  const varint = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const b = bytes[pos++];
      value += (b & 0x7f) * 2 ** shift;
      if (!(b & 0x80)) return value;
    }
  };
  while (pos < bytes.length) {
    let prev = 0;
    for (let k = varint(); k > 0; k--) {
      const z = varint();
      prev += z % 2 ? -(z + 1) / 2 : z / 2;
      tiles.add(prev);
    }
    pos += 4;
  }
  return tiles;
};

// The data folder's files as IndexedDB holds them.
const storedFiles = (game) =>
  game.page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("/data");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const keys = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
          keys.onsuccess = () => resolve(keys.result);
          keys.onerror = () => reject(keys.error);
        };
      })
  );

test("two tabs writing files into the data folder keep each other's", async () => {
  const profile = await browser.newContext(DESKTOP);
  try {
    const a = await tab(profile);
    const b = await tab(profile);
    // Back writes the picture's snapshot, "<name>.png", and its recording into the data folder.
    for (const [game, name] of [[a, "cat"], [b, "heart"]]) {
      await paintOne(game, name);
      await game.page.keyboard.press("Escape");
      await game.waitFor("home", home);
      const file = `/data/${name}.png`;
      for (const end = Date.now() + WAIT_MS; !(await storedFiles(game)).includes(file); await sleep(100))
        if (Date.now() > end) throw new Error(file + " never reached IndexedDB");
      await game.stored();
    }
    // B read its folder in before A's snapshot existed, and wrote its own after it.
    const files = await storedFiles(b);
    for (const file of ["cat.png", "cat.timelapse", "heart.png", "heart.timelapse"])
      assert.ok(files.includes("/data/" + file), file + " kept: " + files);
  } finally {
    await profile.close();
  }
});

test("a tab killed without pagehide after painting keeps the tile", async () => {
  const game = await tab();
  await paintOne(game, "fish");
  const cdp = await game.cdp();
  const crashed = new Promise((resolve) => game.page.once("crash", resolve));
  cdp.send("Page.crash").catch(() => {});  // never answers: the page is gone
  await crashed;
  const again = await tab();
  const d = await again.dump();
  assert.equal(progressOf(d, "fish"), 1, "the fish's tile is kept");
  await again.clickName("Item_fish");
  await again.waitFor("the fish kept", (d) => d.board && d.board.item === "fish" && paintedCount(d) === 1);
});
