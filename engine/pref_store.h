// Key-value preferences: int, float and string values under string keys, read whole
// at start-up and kept in memory, each change written through to a database
// (tesserae.db in the data folder, SQLite in WAL mode) key by key. Main thread only.
//
// When values reach the disk:
//   - Commit() hands every key changed since the last commit to the database as one
//     transaction. The world calls it at the end of every frame, so what a frame
//     changes together (a finished picture's status, works list and progress) lands
//     together or not at all. The write runs on the store's own thread: a frame never
//     waits for the disk, and costs only the copy of what changed.
//   - Save() commits and waits until the write is done and synced to disk (pause,
//     Back, quit).
// A kill loses what the store's thread had not yet written (the frame in flight, or a
// few more when the machine is busy; Writes() tells); a power cut at most what was
// committed since the last Save() or database checkpoint (a synced WAL keeps it whole
// either way).
//
// Two games on one data folder: each writes only the keys it changed, and before each
// frame's commit picks up what another wrote to keys it has no change of its own
// pending for. Only a key both change within the same moment keeps the later write,
// unless it has a merge (SetMerge) or holds painted tiles (SetBits): those two games'
// values are united inside the write, and a deletion (a picture finished or started
// again) is never undone by a value read before it.
//
// Start-up: a prefs.json beside the database (the store's earlier form) is imported
// once (every good entry the database lacks; unreadable ones set aside, see
// LegacyPrefs) and renamed prefs.json.imported. A database file that is not one is
// moved aside to "tesserae.db.corrupt-<n>" and the store starts empty. A value the
// database holds that cannot be read is logged and skipped.
//
// Strings of "0"/"1" digits are kept as bits (SetBits, or any such string of 256
// digits or more); GetString gives the digits back.
#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "engine/pref_value.h"

namespace tesserae {

// Two writers' strings for one key made one: (the stored one, ours) -> what to store.
// Called on the store's own thread: it must touch nothing else.
using PrefMerge = std::function<std::string(std::string_view stored, std::string_view mine)>;

// Where the values live between runs.
class PrefBackend {
 public:
  virtual ~PrefBackend() = default;
  // Every stored value; false when the store cannot be read (the game goes on in
  // memory).
  // Every stored value, and the last deletion of each key that has one.
  virtual bool ReadAll(PrefValues& out, PrefEnds& ends) = 0;
  // Writes one transaction, in order after the ones before; with `wait`, returns once
  // it is on disk.
  virtual void Write(std::vector<PrefChange> changes, bool wait) = 0;
  // Keys written by other writers since the last call (a key with no value was
  // deleted), and the stored value of each key whose growing write was refused.
  virtual std::vector<PrefChange> TakeOthersChanges() = 0;
  // The keys of writes that failed since the last call, with the reason; they are
  // written again with the next commit.
  virtual std::vector<std::string> TakeFailedKeys(std::string& reason) = 0;
  // Whether a write is queued or running.
  virtual bool Busy() = 0;
  // The newest write (the n-th call of Write, from 1) whose transaction has reached
  // the database; writes land in order. -1 when this backend cannot tell.
  virtual long Written() { return -1; }
  // See PrefStore::SetMerge; with `prefix`, for every key that starts with `key`.
  virtual void SetMerge(const std::string&, PrefMerge, bool /*prefix*/) {}
};

struct PrefStoreLimits {
  // The database refuses to grow past this (a full disk, as far as the game sees).
  size_t maxDatabaseBytes = size_t{256} << 20;
};

class PrefStore {
 public:
  using Limits = PrefStoreLimits;

  // The database file (tesserae.db); an empty path keeps the store in memory only.
  explicit PrefStore(std::string databasePath = {}, Limits limits = {});
  // Another store (the browser's) in place of the database; the path still places
  // the prefs.json to import. A null backend keeps the store in memory.
  PrefStore(std::string databasePath, std::unique_ptr<PrefBackend> backend);
  ~PrefStore();  // finishes the write in flight; what is not committed is dropped

  // Reads every value. Never throws.
  void Load();

  // Setting a key replaces its value and its type.
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, std::string value);
  // The same as SetString of bits.ToDigits(), without the digits. The key then holds
  // a set that only grows until it is deleted (a picture's painted tiles): when another
  // game wrote the key since this one read it, what is stored is the union of both
  // (when both have one length), and when another deleted it since, this write is
  // refused and the deletion read back.
  void SetBits(const std::string& key, BitString bits);
  // The same as SetBits(key, bits), where `bits` differs from what this game last set
  // for the key with SetBits only in the words listed: costs those words, not the
  // whole. When the key has been set or read in otherwise since, it takes the whole.
  void SetBits(const std::string& key, const BitString& bits, std::span<const uint32_t> changedWords);

  // The default comes back when the key is missing or holds another type.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
  // The bits of a digit string; null when the key is missing or holds other text.
  std::optional<BitString> GetBits(const std::string& key) const;

  bool HasKey(const std::string& key) const;
  // The key's last deletion known here (0: none): changes when another game deletes the
  // key and this one reads that.
  PrefEnd EndOf(const std::string& key) const;
  // How many values of other games this one has taken in: when it moves, values may
  // have changed under the game.
  long Heard() const { return heard_; }
  // Heard() as it was when another game's value of the key was last taken in; 0: never.
  long HeardOf(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Every key with its type and value, for debug dumps:
  // {key: {"type": "int"|"float"|"string", "value": ...}}. Strings that are not
  // valid UTF-8 show with U+FFFD in place of the bad bytes; a NaN or infinite float
  // shows as its text ("nan", "inf", "-inf").
  nlohmann::json Keys() const;
  const PrefValues& Values() const { return values_; }

  // Picks up other writers' changes, then queues what changed here as one
  // transaction. Cheap when nothing changed.
  void Commit();
  // Commit() and wait until it is on disk. False (and logged) when a write failed;
  // the values stay in memory and are written again with the next commit. Never
  // throws.
  bool Save();

  bool Dirty() const { return !dirty_.empty() || !retry_.empty(); }
  // For a key two games add to at once (a list): when another wrote it since this game
  // last read it, what this game writes is merge(theirs, ours), made inside the write's
  // transaction, and read back by both. Without one, the later write wins.
  void SetMerge(const std::string& key, PrefMerge merge);
  // The same for every key that starts with `prefix`.
  void SetPrefixMerge(const std::string& prefix, PrefMerge merge);
  // Whether the database was opened (false: memory only, or it could not be).
  bool Persistent() const { return backend_ != nullptr; }
  // Whether a write is queued or running on the store's thread.
  bool Writing() const { return backend_ && backend_->Busy(); }
  // How far the writes have got, for debug dumps: how many were handed to the
  // database, and the newest of them (counted from 1) whose transaction has committed,
  // -1 when the database cannot tell. Every value as it was when write `written` was
  // handed over is on disk, unless a write before it failed (see onSaveFailed).
  struct WriteProgress {
    long handed = 0;
    long written = -1;
  };
  WriteProgress Writes() const { return {handed_, backend_ ? backend_->Written() : -1}; }

  // Called on the main thread after every failed write, so the game can tell the
  // player; the values stay in memory for the next commit.
  std::function<void()> onSaveFailed;
  const std::string& FilePath() const { return filePath_; }
  // prefs.json beside the database.
  std::string LegacyPath() const;

 private:
  void Set(const std::string& key, PrefValue value);
  PrefEnd NewEnd();
  bool Commit(bool wait);
  void TakeOthersChanges();
  void ImportLegacy();
  bool CheckFailures();

  std::string filePath_;
  Limits limits_;
  std::unique_ptr<PrefBackend> backend_;
  bool given_ = false;  // the backend came from the constructor
  long handed_ = 0;     // calls of backend_->Write
  std::chrono::steady_clock::time_point lastPoll_;
  PrefValues values_;
  std::set<std::string, std::less<>> dirty_;
  std::set<std::string, std::less<>> retry_;  // keys whose write failed
  // Keys whose value was last set by SetBits, so a change of a few words can be added.
  std::set<std::string, std::less<>> ownBits_;
  std::set<std::string, std::less<>> grows_;  // keys last set by SetBits, at any length
  PrefEnds ends_;
  std::set<std::string, std::less<>> deleted_;  // keys deleted here since the last commit
  long heard_ = 0;
  std::map<std::string, long, std::less<>> heardOf_;
  uint64_t nextEnd_ = 0;  // a random start, so two games' deletions never share a mark
};

}  // namespace tesserae
