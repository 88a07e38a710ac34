// The game offline: every file of one version is kept in a cache named by that
// version, fetched whole (each checked against its hash) before the version is used.
// A new version is fetched in the background while the old one plays, and used from
// the next start on (see index.html). A page asks for its files as its own version's
// ("tesserae.wasm?v=VERSION"), answered from that version's cache, which stays while
// the version after it is the newest: an old file and a new one are never mixed. The
// player's own data is not here: it is in IndexedDB, with the pictures the catalogue
// gave.
/* global self, caches, clients */
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "tesserae-" + VERSION;
const PREFIX = "tesserae-";
// In each cache: when it was filled, so the newest old one can be kept.
const STAMP = "tesserae-installed";
// Read from the network when there is one, from the cache when not: a host may edit
// it without a new version.
const CONFIG = "config.json";

// What the page asks for as its version's (index.html and pre.js, the music), so
// the HTTP cache answers the same address.
const VERSIONED = ["tesserae.js", "tesserae.wasm", "tesserae.data"];
const isVersioned = (name) => VERSIONED.includes(name) || name.startsWith("music/");

const url = (name) => new URL(name, self.registration.scope).href;

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // "no-cache": the HTTP cache may answer after the server says the file is the
      // same, so a first visit does not download everything twice.
      await Promise.all(
        Object.entries(FILES).map(async ([name, integrity]) => {
          const asked = isVersioned(name) ? url(name) + "?v=" + VERSION : url(name);
          const response = await fetch(asked, { cache: "no-cache", integrity });
          if (!response.ok) throw new Error(name + ": " + response.status);
          await cache.put(url(name), response);
        })
      );
      await cache.put(url(STAMP), new Response(String(Date.now())));
      try {
        const config = await fetch(url(CONFIG), { cache: "no-store" });
        if (config.ok) await cache.put(url(CONFIG), config);
      } catch (e) {
        // The game runs on its defaults without one.
      }
    })()
  );
});

// The version this one replaces keeps its cache (a page of it may still be loading);
// any older one goes.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      await clients.claim();
      const older = [];
      for (const name of await caches.keys()) {
        if (!name.startsWith(PREFIX) || name === CACHE) continue;
        const stamp = await (await caches.open(name)).match(url(STAMP));
        older.push([stamp ? Number(await stamp.text()) : 0, name]);
      }
      older.sort((a, b) => b[0] - a[0]);
      for (const [, name] of older.slice(1)) await caches.delete(name);
    })()
  );
});

// The page asks a waiting version to take over when it starts.
self.addEventListener("message", (event) => {
  // Kept alive until it has taken over, or the switch could stall.
  if (event.data === "activate") event.waitUntil(self.skipWaiting());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const target = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (target.origin !== scope.origin || !target.pathname.startsWith(scope.pathname)) return;
  const name = target.pathname.slice(scope.pathname.length);
  if (name === CONFIG) {
    event.respondWith(
      (async () => {
        const cache = await caches.open(CACHE);
        try {
          const response = await fetch(request);
          if (response.ok) await cache.put(url(CONFIG), response.clone());
          return response;
        } catch (e) {
          return (await cache.match(url(CONFIG))) || Response.error();
        }
      })()
    );
    return;
  }
  const kept = request.mode === "navigate" && (name === "" || name === "index.html") ? "index.html" : name;
  if (!(kept in FILES)) return;
  // A file asked for as some version's comes from that version's cache.
  const version = target.searchParams.get("v");
  const from = version ? PREFIX + version : CACHE;
  event.respondWith(
    (async () => {
      if (await caches.has(from)) {
        const hit = await (await caches.open(from)).match(url(kept));
        if (hit) return hit;
      }
      return fetch(request);
    })()
  );
});
