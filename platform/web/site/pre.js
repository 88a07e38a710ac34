// The page's side of the game, run inside the module before it starts: the run
// options, config.json, the data folder on IndexedDB and writing it back, the page
// hidden or left, the back gesture, sound after the first gesture, and the browser's
// own touch gestures kept off the canvas.
/* global Module, FS, IDBFS, addRunDependency, removeRunDependency */

(function () {
  const params = new URLSearchParams(location.search);
  // A phone's finger takes the game's mobile paths; ?mobile=1 or ?mobile=0 decides.
  const touch = params.has("mobile")
    ? params.get("mobile") !== "0"
    : navigator.maxTouchPoints > 0 && matchMedia("(pointer: coarse)").matches;
  Module.tesseraeMobile = touch;
  // Read when the program starts, after preRun: the config is added there.
  // The canvas is drawn at the device's pixels; sizes for a finger are CSS pixels.
  const ratio = Math.min(8, Math.max(0.5, window.devicePixelRatio || 1));
  Module.arguments = ["--data-dir", "/data", "--pixel-ratio", String(ratio)].concat(touch ? ["--mobile"] : []);

  let running = false;
  let mounted = false;
  let broken = false; // never write back a folder that was not read in
  let syncing = false;
  let again = false;
  let timer = 0;

  function storageFailed(reason) {
    broken = true;
    Module.tesseraeStorageError = Module.tesseraeStorageError || String(reason);
    console.warn("Browser storage: " + reason);
    if (running) Module.ccall("tesserae_web_storage_failed", null, ["string"], [String(reason)]);
  }

  // Writes what this tab changed in the data folder back to IndexedDB, path by path,
  // in one transaction; a call while one runs runs again after. Never the folder
  // whole: that would remove every file another tab wrote since this one read it in.
  const changed = new Set();
  Module.tesseraeSync = function () {
    if (!mounted || broken) return;
    if (syncing) {
      again = true;
      return;
    }
    const paths = Array.from(changed).sort();
    changed.clear();
    syncing = true;
    writeBack(paths, function (err) {
      syncing = false;
      if (err) storageFailed((err && (err.name || err.message)) || "write failed");
      else Module.tesseraeSyncs = (Module.tesseraeSyncs || 0) + 1;
      if (again) {
        again = false;
        Module.tesseraeSync();
      }
    });
  };
  // IDBFS's own records ({timestamp, mode, contents} under the path), so the start's
  // read-in finds them as it finds its own; a path gone from the folder is removed.
  function writeBack(paths, done) {
    if (!paths.length) return done(null);
    IDBFS.getDB("/data", function (err, db) {
      if (err) return done(err);
      let tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      } catch (e) {
        return done(e);
      }
      let over = false;
      const finish = function (e) {
        if (over) return;
        over = true;
        done(e);
      };
      tx.oncomplete = function () {
        finish(null);
      };
      tx.onerror = tx.onabort = function () {
        finish(tx.error || "write failed");
      };
      try {
        const store = tx.objectStore(IDBFS.DB_STORE_NAME);
        paths.forEach(function (path) {
          IDBFS.loadLocalEntry(path, function (missing, entry) {
            if (missing) {
              store.delete(path);
            } else if (path.endsWith(".timelapse") && entry.contents) {
              // Another tab painting the same picture appends to its own copy: the
              // blocks it stored that this copy lacks are kept, read under this
              // transaction so no write comes between.
              const stored = store.get(path);
              stored.onsuccess = function () {
                const theirs = stored.result && stored.result.contents;
                // The folder's bytes may be signed.
                const c = entry.contents;
                if (theirs) entry.contents = uniteRecordings(new Uint8Array(c.buffer, c.byteOffset, c.length), new Uint8Array(theirs));
                store.put(entry, path);
              };
            } else {
              store.put(entry, path);
            }
          });
        });
      } catch (e) {
        try {
          tx.abort();
        } catch (ignored) {}
        finish(e);
      }
    });
  }
  // A time-lapse recording's blocks (board/time_lapse_recording.h): its 9-byte header,
  // then blocks of a varint count, that many varints and a 4-byte checksum. The whole
  // blocks, as byte strings, or null when the header is not one.
  function recordingBlocks(bytes) {
    if (bytes.length < 9 || String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) !== "TLPS") return null;
    const blocks = [];
    let pos = 9;
    const varint = function () {
      let value = 0;
      for (let shift = 0; pos < bytes.length && shift < 35; shift += 7) {
        const b = bytes[pos++];
        value += (b & 0x7f) * 2 ** shift;
        if (!(b & 0x80)) return value;
      }
      return -1;
    };
    while (pos < bytes.length) {
      const start = pos;
      const count = varint();
      if (count < 0 || count > bytes.length - pos) break;
      let k = 0;
      while (k < count && varint() >= 0) k++;
      if (k < count || pos + 4 > bytes.length) break;
      pos += 4;
      blocks.push(bytes.subarray(start, pos));
    }
    return blocks;
  }
  // Mine with the blocks of theirs that mine lacks after it (one header, one tile
  // count); mine as it is when theirs is not a recording of the same picture.
  function uniteRecordings(mine, theirs) {
    const a = recordingBlocks(mine);
    const b = recordingBlocks(theirs);
    if (!a || !b) return mine;
    for (let i = 4; i < 9; i++) if (mine[i] !== theirs[i]) return mine;
    // A block is known by its length and checksum.
    const key = function (block) {
      const n = block.length;
      return n + ":" + block[n - 4] + "," + block[n - 3] + "," + block[n - 2] + "," + block[n - 1];
    };
    const have = new Set(a.map(key));
    const extra = b.filter(function (block) {
      return !have.has(key(block));
    });
    if (!extra.length) return mine;
    let size = 9;
    a.concat(extra).forEach(function (block) {
      size += block.length;
    });
    const out = new Uint8Array(size);
    out.set(mine.subarray(0, 9), 0);
    let at = 9;
    a.concat(extra).forEach(function (block) {
      out.set(block, at);
      at += block.length;
    });
    return out;
  }
  // True when everything the game holds is in IndexedDB (or cannot be).
  Module.tesseraeStorageIdle = function () {
    return !syncing && !again && !timer && !prefs.busy() && !(running && Module._tesserae_web_store_dirty());
  };
  function scheduleSync(path) {
    if (!path.startsWith("/data/")) return;
    changed.add(path);
    if (path.endsWith("/log.txt") || timer) return;
    timer = setTimeout(function () {
      timer = 0;
      Module.tesseraeSync();
    }, 0);
  }

  // The preference store: a record per key in a database of its own, so that a
  // tab writes only the keys it changed (web_prefs.h). Records: {t, v, n, w, e}, w the
  // tab that wrote it (0: a merge, which every tab merges with again), e the key's last
  // deletion's mark; t 0 is a deleted key. A record with g set is a picture's painted
  // tiles: united with another tab's, and refused when its mark is not the record's.
  const prefs = (Module.tesseraePrefs = {
    db: null,
    writer: 1 + Math.floor(Math.random() * 2 ** 52),
    merges: new Set(), // keys merged with the stored value inside the write
    prefixes: [], // and every key starting with one of these
    merge: null, // (key, stored bytes, our bytes) -> merged bytes, or null to keep ours
    records: [], // read at start, handed over once
    list: [],
    news: [], // [key, record or null] that other tabs wrote
    pending: [], // this commit's [key, record or null]
    inflight: new Map(), // key -> commits of ours on their way
    writing: 0,
    failed: null,
    channel: null,
    take: function (news) {
      prefs.list = news ? prefs.news : prefs.records;
      if (news) prefs.news = [];
      else prefs.records = [];
      return prefs.list.length;
    },
    begin: function () {
      prefs.pending = [];
    },
    put: function (key, record) {
      prefs.pending.push([key, record]);
    },
    commit: function () {
      const batch = prefs.pending;
      prefs.pending = [];
      if (!batch.length) return;
      const keys = batch.map(function (c) {
        return c[0];
      });
      keys.forEach(function (k) {
        prefs.inflight.set(k, (prefs.inflight.get(k) || 0) + 1);
      });
      prefs.writing++;
      let done = false;
      const merged = []; // [key, record] this commit wrote in place of ours, or refused
      function finish(error) {
        if (done) return;
        done = true;
        prefs.writing--;
        keys.forEach(function (k) {
          const n = prefs.inflight.get(k) - 1;
          if (n > 0) prefs.inflight.set(k, n);
          else prefs.inflight.delete(k);
        });
        // The merged value is this tab's too, unless a newer write of ours is on its way.
        if (!error)
          merged.forEach(function (m) {
            if (!prefs.inflight.has(m[0])) prefs.news.push(m);
          });
        if (error) {
          const f = prefs.failed || { keys: [], reason: "" };
          f.keys = f.keys.concat(keys);
          f.reason = String(error);
          prefs.failed = f;
          storageFailed(error);
        } else if (prefs.channel) {
          prefs.channel.postMessage({ keys: keys });
        }
      }
      try {
        const tx = prefs.db.transaction("prefs", "readwrite");
        const os = tx.objectStore("prefs");
        batch.forEach(function (c) {
          const key = c[0],
            record = c[1];
          record.w = prefs.writer;
          const grows = record.g;
          delete record.g;
          const merges = record.t === 3 && prefs.merge && prefs.mergeable(key);
          if (!grows && !merges) {
            os.put(record, key);
            return;
          }
          // Read under this transaction, so no other tab's write comes between.
          const stored = os.get(key);
          stored.onsuccess = function () {
            const theirs = stored.result;
            let out = record;
            if (grows && theirs && (theirs.e || 0) !== (record.e || 0)) {
              // Deleted since this tab read it (finished, or started again): kept as it
              // is, and read back by this tab.
              merged.push([key, theirs]);
              return;
            }
            if (theirs && theirs.w !== prefs.writer) {
              const v = grows
                ? uniteTiles(theirs, record)
                : theirs.t === 3
                  ? prefs.merge(key, theirs.v, record.v)
                  : null;
              if (v) {
                out = { t: record.t, v: v, n: record.n, e: record.e, w: 0 };
                merged.push([key, out]);
              }
            }
            os.put(out, key);
          };
        });
        tx.oncomplete = function () {
          finish(null);
        };
        tx.onerror = tx.onabort = function () {
          finish((tx.error && (tx.error.name || tx.error.message)) || "write failed");
        };
      } catch (e) {
        finish(e.name || e.message || e);
      }
    },
    busy: function () {
      return prefs.writing > 0;
    },
    mergeable: function (key) {
      return (
        prefs.merges.has(key) ||
        prefs.prefixes.some(function (p) {
          return key.startsWith(p);
        })
      );
    },
    takeFailed: function () {
      const f = prefs.failed;
      prefs.failed = null;
      return f;
    },
  });
  // Painted tiles of two records of one picture: the bytes of mine with theirs added
  // (bits, or "0"/"1" digits), or null when theirs adds none or they do not match.
  function uniteTiles(theirs, mine) {
    if (theirs.t !== mine.t || theirs.n !== mine.n || !theirs.v || theirs.v.length !== mine.v.length) return null;
    const v = mine.v.slice();
    let adds = false;
    for (let i = 0; i < v.length; i++) {
      const b = mine.t === 4 ? v[i] | theirs.v[i] : Math.max(v[i], theirs.v[i]);
      if (mine.t === 3 && (theirs.v[i] < 48 || theirs.v[i] > 49 || v[i] < 48 || v[i] > 49)) return null;
      if (b !== v[i]) adds = true;
      v[i] = b;
    }
    return adds ? v : null;
  }
  // Another tab's commit: its records are read, unless a write of ours to the same key
  // is on its way (ours is the newer then).
  function heard(keys) {
    if (!prefs.db) return;
    try {
      const os = prefs.db.transaction("prefs", "readonly").objectStore("prefs");
      keys.forEach(function (k) {
        const r = os.get(k);
        r.onsuccess = function () {
          if (!prefs.inflight.has(k)) prefs.news.push([k, r.result || null]);
        };
      });
    } catch (e) {
      console.warn("Browser storage: " + e);
    }
  }
  function openPrefs(done) {
    const request = indexedDB.open("tesserae-store", 1);
    request.onupgradeneeded = function () {
      request.result.createObjectStore("prefs");
    };
    request.onerror = function () {
      storageFailed((request.error && (request.error.name || request.error.message)) || "cannot open the store");
      done();
    };
    request.onsuccess = function () {
      const db = request.result;
      try {
        const os = db.transaction("prefs", "readonly").objectStore("prefs");
        const keys = os.getAllKeys();
        const values = os.getAll();
        values.onsuccess = function () {
          prefs.records = keys.result.map(function (k, i) {
            return [k, values.result[i]];
          });
          prefs.db = db;
          if (typeof BroadcastChannel !== "undefined") {
            prefs.channel = new BroadcastChannel("tesserae-store");
            prefs.channel.onmessage = function (e) {
              if (e.data && Array.isArray(e.data.keys)) heard(e.data.keys);
            };
          }
          done();
        };
        values.onerror = request.onerror;
      } catch (e) {
        storageFailed(e.name || e.message || e);
        done();
      }
    };
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir("/data");
    if (typeof indexedDB !== "undefined") {
      addRunDependency("tesserae-prefs");
      try {
        openPrefs(function () {
          removeRunDependency("tesserae-prefs");
        });
      } catch (e) {
        storageFailed(e.name || e.message || e);
        removeRunDependency("tesserae-prefs");
      }
    }
    try {
      if (typeof indexedDB === "undefined") throw new Error("IndexedDB is not available");
      FS.mount(IDBFS, {}, "/data");
      mounted = true;
    } catch (e) {
      storageFailed(e.message || e);
    }
    if (mounted) {
      addRunDependency("tesserae-data");
      FS.syncfs(true, function (err) {
        changed.clear(); // what was read in is IndexedDB's already
        if (err) storageFailed((err && (err.name || err.message)) || "read failed");
        removeRunDependency("tesserae-data");
      });
    }
    // The game writes its files atomically (a temporary file renamed over the old):
    // each rename or removal in the folder is a change to write back now. What is
    // written in place (the log, a recording's tail) goes with the next write-back.
    ["rename", "unlink", "rmdir", "mkdir"].forEach(function (name) {
      const call = FS[name];
      FS[name] = function () {
        const result = call.apply(FS, arguments);
        if (name === "rename") changed.add(String(arguments[0]));
        scheduleSync(String(name === "rename" ? arguments[1] : arguments[0]));
        return result;
      };
    });
    const write = FS.write;
    FS.write = function (stream) {
      const result = write.apply(FS, arguments);
      if (stream && stream.path && stream.path.startsWith("/data/")) changed.add(stream.path);
      return result;
    };
    const truncate = FS.truncate;
    FS.truncate = function (path) {
      const result = truncate.apply(FS, arguments);
      const name = typeof path === "string" ? path : FS.getPath(path);
      if (name.startsWith("/data/")) changed.add(name);
      return result;
    };

    addRunDependency("tesserae-config");
    fetch("config.json", { cache: "no-store" })
      .then(function (r) {
        return r.ok ? r.arrayBuffer() : null;
      })
      .then(function (bytes) {
        if (!bytes) return;
        FS.writeFile("/config.json", new Uint8Array(bytes));
        Module.arguments.push("--config", "/config.json");
      })
      .catch(function (e) {
        console.warn("No config.json beside the page (" + e + "); the game's defaults apply");
      })
      .finally(function () {
        removeRunDependency("tesserae-config");
      });
  });

  // The music tracks are most of the sounds' bytes and not needed for the home
  // screen: fetched after it, one at a time, into the sounds folder. Then the page
  // is settled (its service worker may fetch what it keeps without competing).
  const TRACKS = ["MainMusic1", "MainMusic2", "MainMusic3"];
  function fetchMusic(i) {
    if (i >= TRACKS.length) {
      if (Module.tesseraeSettled) Module.tesseraeSettled();
      return;
    }
    const path = "music/" + TRACKS[i] + ".ogg";
    fetch(Module.locateFile ? Module.locateFile(path, "") : path)
      .then(function (r) {
        if (!r.ok) throw new Error(r.status);
        return r.arrayBuffer();
      })
      .then(function (bytes) {
        FS.writeFile("/assets/sounds/" + TRACKS[i] + ".ogg", new Uint8Array(bytes));
        Module._tesserae_web_music_arrived(i + 1);
      })
      .catch(function (e) {
        console.warn("No music " + TRACKS[i] + " (" + e + ")");
      })
      .finally(function () {
        fetchMusic(i + 1);
      });
  }

  const started = Module.tesseraeStarted;
  Module.tesseraeStarted = function () {
    running = true;
    if (started) started();
    fetchMusic(0);
  };

  // Hidden or left: no frame runs then, so the pause and the write-back happen now.
  function leaving() {
    if (!running) return;
    Module._tesserae_web_hidden(1);
    Module.tesseraeSync();
  }
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) leaving();
  });
  addEventListener("pagehide", leaving);

  // The back gesture: a history entry of our own, put back after each back. Browsers
  // skip entries added before the player touched the page, so it waits for a gesture.
  let armed = false;
  addEventListener("popstate", function () {
    if (!running) return;
    Module._tesserae_web_back();
    history.pushState({ tesserae: true }, "");
  });

  // Browsers keep sound off until a gesture; the first one starts it.
  function firstGesture() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") sdl.audioContext.resume();
    if (!armed && running) {
      armed = true;
      history.pushState({ tesserae: true }, "");
    }
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (type) {
    addEventListener(type, firstGesture, { capture: true, passive: true });
  });

  // The canvas is the game's: no page pinch-zoom, scroll, long-press menu or
  // ctrl-wheel zoom.
  const stop = function (e) {
    e.preventDefault();
  };
  addEventListener("contextmenu", stop);
  addEventListener("gesturestart", stop);
  document.addEventListener(
    "touchmove",
    function (e) {
      if (e.target === Module.canvas) e.preventDefault();
    },
    { passive: false }
  );
  addEventListener(
    "wheel",
    function (e) {
      if (e.ctrlKey) e.preventDefault();
    },
    { passive: false }
  );

  // For tests and tools: the game's state dump as an object, and a tile's point in
  // CSS pixels of the page.
  Module.tesseraeDump = function () {
    const ptr = Module._tesserae_web_dump();
    if (!ptr) return null;
    const text = Module.UTF8ToString(ptr);
    Module._free(ptr);
    return JSON.parse(text);
  };
  Module.tesseraeTiles = function () {
    return JSON.parse(Module.ccall("tesserae_web_tiles", "string", [], []));
  };
  Module.tesseraeTilePoint = function (x, y) {
    const text = Module.ccall("tesserae_web_tile_point", "string", ["number", "number"], [x, y]);
    if (!text) return null;
    const [px, py] = text.split(" ").map(Number);
    const r = Module.canvas.getBoundingClientRect();
    return { x: r.left + (px * r.width) / Module.canvas.width, y: r.top + (py * r.height) / Module.canvas.height };
  };
})();
