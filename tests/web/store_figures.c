// SQLite in wasm holding the preference store as the desktop does (one row per key,
// the desktop's table), for tests/web/store-figures.mjs: the page fills it, then times
// the one-second commit of a picture's progress, the database file in IDBFS.
#include <emscripten/emscripten.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static sqlite3* db;
static long long stamp;

static int exec(const char* sql) { return sqlite3_exec(db, sql, NULL, NULL, NULL) == SQLITE_OK; }

// One row as the store writes it: a bits value of `bytes` bytes whose first byte is
// `seed`, so every commit changes the row.
static int put(const char* key, int bytes, int seed) {
  sqlite3_stmt* s = NULL;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO prefs(key, type, value, length, stamp, writer) VALUES(?, 4, ?, ?, ?, 1) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value, stamp = excluded.stamp",
                         -1, &s, NULL) != SQLITE_OK)
    return 0;
  unsigned char* value = calloc((size_t)bytes, 1);
  if (!value) return 0;
  value[0] = (unsigned char)seed;
  sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
  sqlite3_bind_blob(s, 2, value, bytes, SQLITE_STATIC);
  sqlite3_bind_int64(s, 3, (long long)bytes * 8);
  sqlite3_bind_int64(s, 4, ++stamp);
  const int ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_finalize(s);
  free(value);
  return ok;
}

// Opens (making) the database at `path` with journal mode `journal`; 1 when open.
EMSCRIPTEN_KEEPALIVE int store_open(const char* path, const char* journal) {
  if (sqlite3_open(path, &db) != SQLITE_OK) return 0;
  char pragma[96];
  snprintf(pragma, sizeof pragma, "PRAGMA journal_mode=%s; PRAGMA synchronous=NORMAL;", journal);
  return exec(pragma) && exec(
                             "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER, value BLOB, "
                             "length INTEGER, stamp INTEGER NOT NULL, writer INTEGER NOT NULL)");
}

// The store of a player with `small` settings and pictures started at 256² (8 KiB of
// progress each), 1024² (128 KiB) and 4096² (2 MiB), written in one commit; keys
// "game_progress_s<i>", "_m<i>" and "_l<i>".
EMSCRIPTEN_KEEPALIVE int store_fill(int small, int n256, int n1024, int n4096) {
  const struct {
    const char* prefix;
    int count, bytes;
  } sizes[] = {{"setting_", small, 8}, {"game_progress_s", n256, 8192}, {"game_progress_m", n1024, 131072},
               {"game_progress_l", n4096, 2097152}};
  char key[64];
  int ok = exec("BEGIN");
  for (int k = 0; k < 4; ++k)
    for (int i = 0; ok && i < sizes[k].count; ++i)
      snprintf(key, sizeof key, "%s%d", sizes[k].prefix, i), ok = put(key, sizes[k].bytes, i);
  return ok && exec("COMMIT");
}

// The commit the board makes once a second while painting: one picture's progress.
// Returns the milliseconds SQLite took (the write to IndexedDB is the page's).
EMSCRIPTEN_KEEPALIVE double store_commit(const char* key, int bytes, int seed) {
  const double start = emscripten_get_now();
  if (!exec("BEGIN") || !put(key, bytes, seed) || !exec("COMMIT")) return -1;
  return emscripten_get_now() - start;
}

EMSCRIPTEN_KEEPALIVE void store_close(void) {
  sqlite3_close(db);
  db = NULL;
}
