// The catalogue published for nginx and served by the shipped site
// (packaging/nginx/tesserae-catalogue.conf, through tests/nginx/nginx_site.py), read by
// the game in a page of another origin: the preflight answered without the key, the
// document with it, every picture loaded; a wrong key, and a page of an origin the site
// does not list, each end in the one toast. Skipped where nginx is not installed.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { DESKTOP, Game, KEY, NATIVE, ROOT, launchBrowser, startProcess, startSite } from "./support.mjs";

const nginx = ["/usr/sbin/nginx", "/usr/bin/nginx"].find((p) => fs.existsSync(p));
const skip = nginx ? false : "nginx is not installed (scripts/install-deps.sh installs nginx-light)";
const CATALOGUE = ["balloon", "butterfly", "penguin", "teapot", "umbrella"];
const FAILED = "Couldn't load new pictures";

let browser, site, otherSite, catalogue;

before(async () => {
  if (skip) return;
  browser = await launchBrowser();
  site = await startSite();
  otherSite = await startSite();
  const server = await startProcess(
    "python3",
    [
      path.join(ROOT, "tests", "nginx", "nginx_site.py"),
      "--publish",
      path.join(ROOT, "scripts", "publish-catalogue.sh"),
      "--from",
      path.join(NATIVE, "catalogue"),
      "--site",
      path.join(ROOT, "packaging", "nginx", "tesserae-catalogue.conf"),
      "--key",
      KEY,
      "--origin",
      site.origin,
    ],
    { ready: /serving at (http:\/\/127\.0\.0\.1:\d+\/catalogue\.json), access log (\S+)/ }
  );
  catalogue = { url: server.match[1], log: server.match[2], stop: server.stop };
});

after(async () => {
  if (browser) await browser.close();
  if (catalogue) await catalogue.stop();
  if (site) await site.stop();
  if (otherSite) await otherSite.stop();
});

const accessLog = () => fs.readFileSync(catalogue.log, "utf8");
const loaded = (d) => CATALOGUE.every((n) => d.library.some((i) => i.itemName === n && i.loaded));

// A fresh browser profile a visit, so no stored catalogue or cached picture helps.
async function visit(where, key) {
  where.setConfig({ jsonUrl: catalogue.url, jsonBinSecretKey: key, ads: { enabled: false } });
  return Game.open(browser, DESKTOP, where.url);
}

test("the page reads the catalogue across origins from nginx: the preflight, the document with the key, every picture", { skip }, async () => {
  const game = await visit(site, KEY);
  try {
    const d = await game.waitFor("the catalogue's pictures loaded", loaded);
    assert.equal(d.toast.message, "");
    const log = accessLog();
    assert.match(log, /"OPTIONS \/catalogue\.json HTTP\/1\.1" 204 /, "the browser asked first, for the key header");
    assert.match(log, /"GET \/catalogue\.json HTTP\/1\.1" 200 /);
    for (const name of CATALOGUE)
      for (const kind of ["colorImage", "grayImage"])
        assert.match(log, new RegExp(`"GET /${kind}_${name}\\.png HTTP/1\\.1" 200 `), `${kind}_${name}.png`);
    assert.deepEqual(game.errors, []);
  } finally {
    await game.context.close();
  }
});

test("a wrong key is refused 401 and the player is told", { skip }, async () => {
  const game = await visit(site, "not-the-key");
  try {
    const d = await game.waitFor("the toast", (d) => d.toast.message === FAILED);
    assert.ok(!d.library.some((i) => CATALOGUE.includes(i.itemName)), "refused, yet pictures came in");
    assert.ok(d.log.some((l) => l.includes("GetDataFromServer")), "the log says why: " + d.log.slice(-5).join("\n"));
    assert.match(accessLog(), /"GET \/catalogue\.json HTTP\/1\.1" 401 /);
  } finally {
    await game.context.close();
  }
});

test("a page of an origin the site does not list reads nothing, and the player is told", { skip }, async () => {
  const game = await visit(otherSite, KEY);
  try {
    const d = await game.waitFor("the toast", (d) => d.toast.message === FAILED);
    assert.ok(!d.library.some((i) => CATALOGUE.includes(i.itemName)), "another origin's page read the catalogue");
    assert.match(accessLog(), /"OPTIONS \/catalogue\.json HTTP\/1\.1" 403 /, "its preflight refused");
  } finally {
    await game.context.close();
  }
});
