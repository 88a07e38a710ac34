// The preference store's database: one SQLite file in WAL mode, one row per key,
// written by a thread of its own so that no frame waits for the disk.
//
// Table prefs(key, type, value, length, stamp, writer, ended): type 1 int, 2 float (its
// 32 bits), 3 string (bytes), 4 bits (packed, `length` digits), NULL for a deleted key
// (kept, so other writers hear of the deletion); `ended` the key's last deletion's
// mark (PrefEnd), which a growing write must carry to land. Every transaction takes the
// next stamp; another writer reads what is newer than the last stamp it saw. Commits are
// synchronous=NORMAL (whole after any kill; a power cut may lose the last ones),
// those that wait are FULL.
#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tesserae {

class SqlitePrefs : public PrefBackend {
 public:
  // Opens (or creates) the database; null (and logged) when it cannot. A file that is
  // not a database is moved aside to "<path>.corrupt-<n>" and a new one made.
  static std::unique_ptr<SqlitePrefs> Open(const std::string& path, size_t maxBytes);
  ~SqlitePrefs() override;

  bool ReadAll(PrefValues& out, PrefEnds& ends) override;
  void Write(std::vector<PrefChange> changes, bool wait) override;
  std::vector<PrefChange> TakeOthersChanges() override;
  std::vector<std::string> TakeFailedKeys(std::string& reason) override;
  bool Busy() override;
  long Written() override;
  void SetMerge(const std::string& key, PrefMerge merge, bool prefix) override;

  // The value of a row's (type, value, length) columns from `typeColumn` on, or null
  // (logged) when the row is not one the store wrote.
  static std::optional<PrefValue> ReadValue(sqlite3_stmt* s, int typeColumn, const std::string& key);
  // Binds the value's type, value and length to the parameters from `typeIndex` on;
  // the value must outlive the statement's step.
  static void BindValue(sqlite3_stmt* s, int typeIndex, const PrefValue& value);

 private:
  struct Batch {
    std::vector<PrefChange> changes;
    bool sync = false;
    long id = 0;
  };
  SqlitePrefs() = default;
  bool Setup(const std::string& path, size_t maxBytes, std::string& error, bool& notADatabase);
  void Run();
  bool WriteBatch(const Batch& batch, std::string& error);

  sqlite3* reader_ = nullptr;  // main thread: the start-up read and other writers' news
  sqlite3* writer_ = nullptr;  // the writing thread only
  long long writerId_ = 0;
  long long lastStamp_ = 0;
  long long dataVersion_ = -1;

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Batch> queue_;
  const Batch* running_ = nullptr;
  long nextId_ = 1, doneId_ = 0;
  long writtenId_ = 0;  // the newest batch whose transaction committed
  bool stop_ = false;
  std::map<std::string, PrefMerge, std::less<>> merges_, prefixMerges_;
  std::vector<PrefChange> echoes_;                               // the stored values of keys whose write was refused
  std::map<std::string, PrefEnd, std::less<>> failedDeletions_;  // the writing thread's
  std::vector<std::string> failedKeys_;
  std::string failure_;
  std::thread thread_;
};

}  // namespace tesserae
