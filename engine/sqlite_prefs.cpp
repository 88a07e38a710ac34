#include "engine/sqlite_prefs.h"

#include <sqlite3.h>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include <bit>
#include <chrono>
#include <filesystem>
#include <random>

#include "engine/file_io.h"
#include "engine/log.h"
#include "engine/pref_text.h"
#include "engine/sqlite_statement.h"

namespace tesserae {

namespace {

namespace fs = std::filesystem;

enum Type { kInt = 1, kFloat = 2, kString = 3, kBits = 4 };
// "TESS": what tells a backup or a stray file from our database.
constexpr int kApplicationId = 0x54455353;
// 2: the `ended` column.
constexpr int kSchemaVersion = 2;

}  // namespace

std::optional<PrefValue> SqlitePrefs::ReadValue(sqlite3_stmt* s, int typeColumn, const std::string& key) {
  const int type = sqlite3_column_int(s, typeColumn);
  const int v = typeColumn + 1, n = typeColumn + 2;
  const char* problem = "unknown type";
  switch (type) {
    case kInt:
      if (sqlite3_column_type(s, v) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_column_int64(s, v);
        if (i >= INT32_MIN && i <= INT32_MAX) return PrefValue(static_cast<int>(i));
        problem = "integer out of range";
      } else {
        problem = "not an integer";
      }
      break;
    case kFloat:
      if (sqlite3_column_type(s, v) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_column_int64(s, v);
        if (i >= 0 && i <= UINT32_MAX) return PrefValue(std::bit_cast<float>(static_cast<uint32_t>(i)));
      }
      problem = "not a float";
      break;
    case kString: {
      const void* bytes = sqlite3_column_blob(s, v);
      const int size = sqlite3_column_bytes(s, v);
      return PrefValue(std::string(static_cast<const char*>(bytes ? bytes : ""), static_cast<size_t>(size)));
    }
    case kBits: {
      const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s, v));
      const sqlite3_int64 length = sqlite3_column_int64(s, n);
      if (length >= 0)
        if (auto bits = BitString::FromBytes({bytes, static_cast<size_t>(sqlite3_column_bytes(s, v))},
                                             static_cast<size_t>(length)))
          return PrefValue(std::move(*bits));
      problem = "bits of the wrong length";
      break;
    }
  }
  Log::Error("preference \"" + pref_text::ShortKey(key) + "\" in the database is unreadable (" + problem +
             "); skipped");
  return std::nullopt;
}

void SqlitePrefs::BindValue(sqlite3_stmt* s, int typeIndex, const PrefValue& value) {
  const int v = typeIndex + 1, n = typeIndex + 2;
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int>) {
          sqlite3_bind_int(s, typeIndex, kInt);
          sqlite3_bind_int64(s, v, x);
        } else if constexpr (std::is_same_v<T, float>) {
          sqlite3_bind_int(s, typeIndex, kFloat);
          sqlite3_bind_int64(s, v, std::bit_cast<uint32_t>(x));
        } else if constexpr (std::is_same_v<T, std::string>) {
          sqlite3_bind_int(s, typeIndex, kString);
          sqlite3_bind_blob64(s, v, x.data(), x.size(), SQLITE_STATIC);
        } else {
          sqlite3_bind_int(s, typeIndex, kBits);
          sqlite3_bind_blob64(s, v, x.Bytes().data(), x.Bytes().size(), SQLITE_STATIC);
          sqlite3_bind_int64(s, n, static_cast<sqlite3_int64>(x.size()));
        }
      },
      value);
}

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const std::string& path, size_t maxBytes) {
  std::error_code ec;
  if (fs::path folder = fs::path(path).parent_path(); !folder.empty()) fs::create_directories(folder, ec);
  int busyRetries = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<SqlitePrefs> db(new SqlitePrefs());
    std::string error;
    bool notADatabase = false;
    if (db->Setup(path, maxBytes, error, notADatabase)) {
      db->thread_ = std::thread([p = db.get()] { p->Run(); });
      return db;
    }
    // Another game making the same new store can hold it past what the busy wait covers
    // (switching a new file to WAL takes it whole): try again in a moment.
    const int code = db->writer_ ? sqlite3_extended_errcode(db->writer_) & 0xFF : SQLITE_OK;
    db.reset();
    if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && busyRetries++ < 40) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      --attempt;
      continue;
    }
    if (!notADatabase || attempt > 0) {
      Log::Error("cannot open preferences " + path + ": " + error + "; progress is kept only until the game closes");
      return nullptr;
    }
    // Not ours, or damaged past reading: kept for a look, never overwritten.
    const std::string aside = FileIo::FreeCorruptPath(path);
    fs::rename(path, aside, ec);
    if (aside.empty() || ec) {
      Log::Error("preferences " + path + " are not a database (" + error + ") and could not be moved aside");
      return nullptr;
    }
    for (const char* suffix : {"-wal", "-shm"}) fs::rename(path + suffix, aside + suffix, ec);
    Log::Error("preferences " + path + " are not a database (" + error + "); moved to " + aside + ", starting empty");
  }
  return nullptr;
}

bool SqlitePrefs::Setup(const std::string& path, size_t maxBytes, std::string& error, bool& notADatabase) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  for (sqlite3** db : {&writer_, &reader_}) {
    if (sqlite3_open_v2(path.c_str(), db, flags, nullptr) != SQLITE_OK) {
      error = SqliteError(*db);
      return false;
    }
    sqlite3_extended_result_codes(*db, 1);
    // Another game's commit holds the file for a moment; wait for it rather than fail.
    sqlite3_busy_timeout(*db, 5000);
  }
  const long long pages = static_cast<long long>(maxBytes / 4096);
  const std::string setup =
      "PRAGMA page_size=4096; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
      "PRAGMA max_page_count=" +
      std::to_string(pages > 16 ? pages : 16) + ";";
  const std::string schema =
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER, value, length INTEGER,"
      " stamp INTEGER NOT NULL, writer INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS prefs_by_stamp ON prefs(stamp, writer);"
      "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY NOT NULL, value);"
      "PRAGMA application_id=" +
      std::to_string(kApplicationId) + "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
  bool ours = false;
  if (!SqliteExec(writer_, setup.c_str(), error)) {
    notADatabase = (sqlite3_extended_errcode(writer_) & 0xFF) == SQLITE_NOTADB ||
                   (sqlite3_extended_errcode(writer_) & 0xFF) == SQLITE_CORRUPT;
    return false;
  }
  // The check and the schema in one write transaction: a second game starting on the
  // same new folder would otherwise see a table without the header yet, take the file
  // for another program's and move it aside under the first one.
  if (!SqliteExec(writer_, "BEGIN IMMEDIATE;", error)) return false;
  auto fail = [&](bool notOurs) {
    notADatabase = notOurs || (sqlite3_extended_errcode(writer_) & 0xFF) == SQLITE_NOTADB ||
                   (sqlite3_extended_errcode(writer_) & 0xFF) == SQLITE_CORRUPT;
    std::string ignored;
    SqliteExec(writer_, "ROLLBACK;", ignored);
    return false;
  };
  // Someone else's SQLite file in our place is not ours to change.
  {
    SqliteStatement s(writer_, "PRAGMA application_id");
    if (s && sqlite3_step(s.s) == SQLITE_ROW) {
      const int id = sqlite3_column_int(s.s, 0);
      SqliteStatement t(writer_, "SELECT count(*) FROM sqlite_master");
      const bool empty = t && sqlite3_step(t.s) == SQLITE_ROW && sqlite3_column_int(t.s, 0) == 0;
      if (id != kApplicationId && !empty) {
        error = "a database of another program";
        return fail(true);
      }
      ours = id == kApplicationId;
    }
  }
  // Made once: setting the header again at every start would be a write (and a sync).
  if (!ours && !SqliteExec(writer_, schema.c_str(), error)) return fail(false);
  if (ours) {
    SqliteStatement v(writer_, "PRAGMA user_version");
    const int version = v && sqlite3_step(v.s) == SQLITE_ROW ? sqlite3_column_int(v.s, 0) : kSchemaVersion;
    if (version < 2 &&
        !SqliteExec(writer_, "ALTER TABLE prefs ADD COLUMN ended INTEGER NOT NULL DEFAULT 0; PRAGMA user_version=2;",
                    error))
      return fail(false);
  }
  if (!SqliteExec(writer_, "COMMIT;", error)) return fail(false);
  if (!SqliteExec(reader_, "PRAGMA synchronous=NORMAL;", error)) return false;
  std::random_device random;
  // Never 0: that marks a merged row.
  writerId_ = ((static_cast<long long>(random()) << 31 ^ random()) & 0x3FFFFFFFFFFFFFFFLL) | 1;
  return true;
}

SqlitePrefs::~SqlitePrefs() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  sqlite3_close_v2(reader_);
  sqlite3_close_v2(writer_);
}

bool SqlitePrefs::ReadAll(PrefValues& out, PrefEnds& ends) {
  std::string error;
  if (!SqliteExec(reader_, "BEGIN", error)) return false;
  SqliteStatement rows(reader_, "SELECT key, type, value, length, ended FROM prefs");
  SqliteStatement stamp(reader_, "SELECT coalesce(max(stamp), 0) FROM prefs");
  bool ok = rows && stamp;
  int rc = SQLITE_ROW;
  while (ok && (rc = sqlite3_step(rows.s)) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(rows.s, 0);
    std::string k(key ? reinterpret_cast<const char*>(key) : "", static_cast<size_t>(sqlite3_column_bytes(rows.s, 0)));
    if (const sqlite3_int64 end = sqlite3_column_int64(rows.s, 4)) ends[k] = static_cast<PrefEnd>(end);
    if (sqlite3_column_type(rows.s, 1) == SQLITE_NULL) continue;
    if (auto v = ReadValue(rows.s, 1, k)) out[std::move(k)] = std::move(*v);
  }
  if (ok && rc != SQLITE_DONE) ok = false;
  if (ok && sqlite3_step(stamp.s) == SQLITE_ROW) lastStamp_ = sqlite3_column_int64(stamp.s, 0);
  if (!ok) Log::Error("cannot read preferences: " + SqliteError(reader_));
  SqliteExec(reader_, "COMMIT", error);
  return ok;
}

void SqlitePrefs::Write(std::vector<PrefChange> changes, bool wait) {
  long id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    queue_.push_back({std::move(changes), wait, id});
  }
  wake_.notify_one();
  if (!wait) return;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return doneId_ >= id; });
}

void SqlitePrefs::SetMerge(const std::string& key, PrefMerge merge, bool prefix) {
  std::lock_guard lock(mutex_);
  (prefix ? prefixMerges_ : merges_)[key] = std::move(merge);
}

bool SqlitePrefs::Busy() {
  std::lock_guard lock(mutex_);
  return !queue_.empty() || running_;
}

long SqlitePrefs::Written() {
  std::lock_guard lock(mutex_);
  return writtenId_;
}

void SqlitePrefs::Run() {
#ifdef __linux__
  // A batch thread: its wake-up at a commit never takes the core from the frame that
  // committed; it runs when that frame is done, or at the next tick, at its full share.
  sched_param batch{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to write
    Batch batch = std::move(queue_.front());
    queue_.pop_front();
    running_ = &batch;
    lock.unlock();
    std::string error;
    const bool ok = WriteBatch(batch, error);
    lock.lock();
    running_ = nullptr;
    if (ok) {
      writtenId_ = batch.id;
    } else {
      failure_ = error;
      for (const PrefChange& c : batch.changes) {
        failedKeys_.push_back(c.key);
        if (!c.value) failedDeletions_[c.key] = c.end;
      }
    }
    doneId_ = batch.id;
    done_.notify_all();
  }
}

bool SqlitePrefs::WriteBatch(const Batch& batch, std::string& error) {
  if (batch.changes.empty()) {
    // Nothing new: what was committed before reaches the disk through a checkpoint,
    // which syncs the log first.
    return !batch.sync || SqliteExec(writer_, "PRAGMA wal_checkpoint(PASSIVE)", error);
  }
  if (batch.sync && !SqliteExec(writer_, "PRAGMA synchronous=FULL", error)) return false;
  bool ok = SqliteExec(writer_, "BEGIN IMMEDIATE", error);
  long long stamp = 0;
  if (ok) {
    SqliteStatement next(writer_,
                         "INSERT INTO meta(name, value) VALUES('stamp', 1)"
                         " ON CONFLICT(name) DO UPDATE SET value = value + 1 RETURNING value");
    ok = next && sqlite3_step(next.s) == SQLITE_ROW;
    if (ok) stamp = sqlite3_column_int64(next.s, 0);
  }
  // A deletion marks the row (`ended`); a value keeps the mark the row has.
  SqliteStatement put(writer_,
                      "INSERT INTO prefs(key, type, value, length, stamp, writer, ended)"
                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, coalesce(?7, 0)) ON CONFLICT(key) DO UPDATE SET"
                      " type = ?2, value = ?3, length = ?4, stamp = ?5, writer = ?6, ended = coalesce(?7, ended)");
  SqliteStatement stored(writer_, "SELECT value, writer FROM prefs WHERE key = ?1 AND type = 3");
  SqliteStatement row(writer_, "SELECT type, value, length, writer, ended FROM prefs WHERE key = ?1");
  ok = ok && put && stored && row;
  std::map<std::string, PrefMerge, std::less<>> merges, prefixMerges;
  {
    std::lock_guard lock(mutex_);
    merges = merges_;
    prefixMerges = prefixMerges_;
  }
  auto mergeOf = [&](const std::string& key) -> const PrefMerge* {
    if (auto m = merges.find(key); m != merges.end()) return &m->second;
    for (const auto& [prefix, merge] : prefixMerges)
      if (key.starts_with(prefix)) return &merge;
    return nullptr;
  };
  std::vector<PrefChange> refused;
  // A deletion whose write failed comes again before the key's next value of the same
  // life: the store retries values, not deletions, and the value follows it.
  std::vector<PrefChange> changes;
  const std::vector<PrefChange>* list = &batch.changes;
  if (!failedDeletions_.empty()) {
    for (const PrefChange& c : batch.changes) {
      auto lost = failedDeletions_.find(c.key);
      if (lost == failedDeletions_.end()) continue;
      if (c.value && lost->second == c.end) changes.push_back({c.key, std::nullopt, c.end});
      failedDeletions_.erase(lost);
    }
    if (!changes.empty()) {
      changes.insert(changes.end(), batch.changes.begin(), batch.changes.end());
      list = &changes;
    }
  }
  for (size_t i = 0; ok && i < list->size(); ++i) {
    const PrefChange& c = (*list)[i];
    sqlite3_stmt* s = put.s;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
    long long writer = writerId_;
    std::string merged;
    std::optional<PrefValue> united;
    const std::string* mine = c.value ? std::get_if<std::string>(&*c.value) : nullptr;
    const PrefMerge* merge = mine ? mergeOf(c.key) : nullptr;
    if (c.grows && c.value) {
      // Read under this transaction's lock, as a merge's is.
      sqlite3_reset(row.s);
      sqlite3_bind_text(row.s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
      if (sqlite3_step(row.s) == SQLITE_ROW) {
        const auto end = static_cast<PrefEnd>(sqlite3_column_int64(row.s, 4));
        const bool held = sqlite3_column_type(row.s, 0) != SQLITE_NULL;
        if (end != c.end) {
          // Deleted since this game read it (finished, or started again): what it
          // painted before that must not come back. The row stays as it is, and this
          // game reads it back.
          refused.push_back({c.key, held ? ReadValue(row.s, 0, c.key) : std::nullopt, end});
          continue;
        }
        if (held && sqlite3_column_int64(row.s, 3) != writerId_)
          if (auto theirs = ReadValue(row.s, 0, c.key)) united = UnitedSet(*theirs, *c.value);
        // Stamped by no one, so that every game, this one too, reads the union back.
        if (united) writer = 0;
      }
    } else if (merge) {
      // Another game's value of this key is read under this transaction's lock, so
      // nothing can come between the read and the write.
      sqlite3_reset(stored.s);
      sqlite3_bind_text(stored.s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
      if (sqlite3_step(stored.s) == SQLITE_ROW && sqlite3_column_int64(stored.s, 1) != writerId_) {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stored.s, 0));
        merged = (*merge)({bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stored.s, 0))}, *mine);
        // Stamped by no one, so that every game, this one too, reads it back.
        if (merged != *mine) writer = 0;
      }
    }
    if (united) {
      BindValue(s, 2, *united);
    } else if (writer == 0) {
      sqlite3_bind_int(s, 2, kString);
      sqlite3_bind_blob64(s, 3, merged.data(), merged.size(), SQLITE_STATIC);
    } else if (c.value) {
      BindValue(s, 2, *c.value);
    } else {
      sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(c.end));
    }
    sqlite3_bind_int64(s, 5, stamp);
    sqlite3_bind_int64(s, 6, writer);
    ok = sqlite3_step(s) == SQLITE_DONE;
  }
  if (ok) ok = SqliteExec(writer_, "COMMIT", error);
  if (ok && !refused.empty()) {
    std::lock_guard lock(mutex_);
    for (PrefChange& c : refused) echoes_.push_back(std::move(c));
  }
  if (!ok) {
    if (error.empty()) error = SqliteError(writer_);
    std::string ignored;
    SqliteExec(writer_, "ROLLBACK", ignored);
  }
  if (batch.sync) {
    std::string ignored;
    SqliteExec(writer_, "PRAGMA synchronous=NORMAL", ignored);
  }
  return ok;
}

std::vector<PrefChange> SqlitePrefs::TakeOthersChanges() {
  std::vector<PrefChange> out;
  // Changes whenever any other connection commits, ours included; cheap to ask.
  SqliteStatement version(reader_, "PRAGMA data_version");
  if (!version || sqlite3_step(version.s) != SQLITE_ROW) return out;
  const long long now = sqlite3_column_int64(version.s, 0);
  if (now == dataVersion_) {
    std::lock_guard lock(mutex_);
    if (echoes_.empty()) return out;
  }
  dataVersion_ = now;
  std::string error;
  if (!SqliteExec(reader_, "BEGIN", error)) return out;
  {
    SqliteStatement rows(
        reader_, "SELECT key, type, value, length, ended FROM prefs WHERE stamp > ?1 AND writer <> ?2 ORDER BY stamp");
    SqliteStatement stamp(reader_, "SELECT coalesce(max(stamp), 0) FROM prefs");
    if (rows && stamp) {
      sqlite3_bind_int64(rows.s, 1, lastStamp_);
      sqlite3_bind_int64(rows.s, 2, writerId_);
      std::lock_guard lock(mutex_);
      auto pending = [&](const std::string& key) {
        auto in = [&](const Batch& b) {
          for (const PrefChange& c : b.changes)
            if (c.key == key) return true;
          return false;
        };
        if (running_ && in(*running_)) return true;
        for (const Batch& b : queue_)
          if (in(b)) return true;
        return false;
      };
      while (sqlite3_step(rows.s) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(rows.s, 0);
        std::string key(k ? reinterpret_cast<const char*>(k) : "",
                        static_cast<size_t>(sqlite3_column_bytes(rows.s, 0)));
        // Ours is newer: it is on its way.
        if (pending(key)) continue;
        const auto end = static_cast<PrefEnd>(sqlite3_column_int64(rows.s, 4));
        if (sqlite3_column_type(rows.s, 1) == SQLITE_NULL)
          out.push_back({std::move(key), std::nullopt, end});
        else if (auto v = ReadValue(rows.s, 1, key))
          out.push_back({std::move(key), std::move(*v), end});
      }
      // A refused write's key as the database holds it, unless a newer write of ours
      // is on its way (it is refused in turn, and brings the key back again).
      for (PrefChange& c : std::exchange(echoes_, {}))
        if (!pending(c.key)) out.push_back(std::move(c));
      if (sqlite3_step(stamp.s) == SQLITE_ROW) lastStamp_ = sqlite3_column_int64(stamp.s, 0);
    }
  }
  SqliteExec(reader_, "COMMIT", error);
  return out;
}

std::vector<std::string> SqlitePrefs::TakeFailedKeys(std::string& reason) {
  std::lock_guard lock(mutex_);
  reason = failure_;
  return std::exchange(failedKeys_, {});
}

}  // namespace tesserae
