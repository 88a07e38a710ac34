// The game offline: every file of one version is kept in a cache named by that
// version, fetched whole (each checked against its hash) before the version is used.
// A new version is fetched in the background while the old one plays, and the page
// switches to it when it next starts, before it loads anything (see index.html), so
// an old file and a new one are never mixed. The player's own data is not here: it
// is in IndexedDB, with the pictures the catalogue gave.
/* global self, caches, clients */
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "tesserae-" + VERSION;
const PREFIX = "tesserae-";
// Read from the network when there is one, from the cache when not: a host may edit
// it without a new version.
const CONFIG = "config.json";

const url = (name) => new URL(name, self.registration.scope).href;

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // "no-cache": the HTTP cache may answer after the server says the file is the
      // same, so a first visit does not download everything twice.
      await Promise.all(
        Object.entries(FILES).map(async ([name, integrity]) => {
          const response = await fetch(url(name), { cache: "no-cache", integrity });
          if (!response.ok) throw new Error(name + ": " + response.status);
          await cache.put(url(name), response);
        })
      );
      try {
        const config = await fetch(url(CONFIG), { cache: "no-store" });
        if (config.ok) await cache.put(url(CONFIG), config);
      } catch (e) {
        // The game runs on its defaults without one.
      }
    })()
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
      await clients.claim();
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
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      return (await cache.match(url(kept))) || fetch(request);
    })()
  );
});
