// A player's works in one file, to keep or to move to another machine: a single SQLite
// database holding every stored value (its type and value, as the store keeps them) and
// the data folder's own files (created and catalogue pictures, snapshots, time-lapses).
//
// Tables: backup(format) with one row, the marker a backup is known by;
// prefs(key, type, value, length) with the store's types (1 int, 2 float bits, 3
// string, 4 bits of `length` digits); files(name, bytes).
//
// Importing merges into what the game has, never replacing a player's work: a picture's
// painted tiles are the union of both, a finished picture stays finished, an unlock is
// kept, the works and created lists are united in order, any other value is taken only
// where the game has none; a picture the backup finished loses its progress here, as a
// picture finished on the board does. A file is written only under a plain name and only
// where the folder has none. The backup is opened read-only and only read by fixed queries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data_folder.h"
#include "engine/held_lock.h"
#include "engine/pref_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tesserae {

class PrefStore;

class WorksBackup {
 public:
  static constexpr int kFormat = 1;
  static constexpr const char* kNotABackupMessage = "That file is not a Tesserae backup";

  // "tesserae-backup-YYYYMMDD.db" for today's local date.
  static std::string FileName();

  // Writes the backup at `path` (a new file, which the caller moves into place). False
  // with `error` set when it could not be written whole; nothing is left at `path` then.
  static bool Write(const PrefStore& store, const DataFolder& folder, const std::string& path, std::string& error);

  // The same a piece at a time, for work beside the game: the values as they were when
  // it was made (copied from the store, a picture's bits shared rather than copied), the
  // folder's files as each is reached. Made on one thread, it may be stepped on another.
  class Writer {
   public:
    Writer(PrefValues values, DataFolder folder, std::string path);
    ~Writer();  // a backup not written whole is removed
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // The next piece (the values, then a file at a time, then the close and the sync);
    // false once done, when ok() tells how it went. Never throws.
    bool Next();
    float progress() const;
    bool ok() const { return done_ && error_.empty(); }
    const std::string& error() const { return error_; }

   private:
    bool Begin();
    bool AddFile(const std::string& name);
    void End();

    PrefValues values_;
    DataFolder folder_;
    std::string path_;
    sqlite3* db_ = nullptr;
    std::vector<std::string> names_;  // the files to carry
    size_t next_ = 0;
    bool begun_ = false, done_ = false;
    std::string error_;
  };

  // A picture the import added painted tiles to or finished: its recording lacks them
  // until they are added (the board's recording codec is above this layer).
  struct MergedPicture {
    std::string name;
    // The backup's recording of it where the folder kept its own (the backup's is
    // restored whole where the folder had none); empty when there is none.
    std::vector<uint8_t> backupRecording;
  };
  struct ImportResult {
    bool isBackup = false;  // false: not a backup, nothing changed
    int values = 0;         // values added or merged
    int files = 0;          // files written
    std::string error;      // why it is not a backup, or what went wrong
    std::vector<MergedPicture> pictures;
  };

  // Merges the backup at `path` into the store (saved before returning) and the folder;
  // files over `maxFileBytes` are skipped.
  static ImportResult Import(const std::string& path, PrefStore& store, const DataFolder& folder,
                             size_t maxFileBytes = DataFolder::kMaxReadBytes);

  // The merge of the backup's values into `values`, made there in the order the store
  // is given it; the pictures it added tiles to or finished are appended to `pictures`.
  // The sets and removals made, in order (a removal has no value), go to `changes`.
  using Change = std::pair<std::string, std::optional<PrefValue>>;
  static int MergeValues(PrefValues& values, const PrefValues& backup, std::vector<std::string>& pictures,
                         std::vector<Change>* changes = nullptr);
  // Makes those sets and removals in the store.
  static void ApplyChanges(PrefStore& store, std::vector<Change> changes);

  // The import a piece at a time, for work beside the game: the backup read, checked and
  // its files copied into a staging folder (hidden, in the data folder) a file at a time,
  // none of it seen by the game; then, on the main thread, the merge planned, the staged
  // files moved into place and the values merged, in one go. Dropped before that (a
  // cancel), or killed before it, the store and the folder are as they were; a staging
  // folder left by a kill is removed at the next start (RemoveStaleStaging) or import.
  // Made on one thread, it may be stepped on another.
  class Reader {
   public:
    static constexpr const char* kStagingFolder = ".import";

    Reader(std::string path, DataFolder folder, size_t maxFileBytes = DataFolder::kMaxReadBytes);
    ~Reader();  // the staging folder is removed
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The next piece (the check and the values, then a file at a time); false once done.
    // Never throws.
    bool Next();
    float progress() const;
    bool done() const { return done_; }
    bool isBackup() const { return isBackup_; }
    const std::string& error() const { return error_; }
    // The backup's values, once read.
    const PrefValues& values() const { return values_; }
    // Where the backup's file `name` was staged; empty when it had none (or none kept).
    std::string StagedPath(std::string_view name) const;
    // A folder in the staging folder, for work of the caller's that no staged file meets.
    std::string ScratchFolder() const;
    // Main thread, once done: what merging the backup into `values` changes (the result's
    // values and pictures; the sets and removals, in order, in `changes`), with `values`
    // left as the merge leaves them. Not a backup: the result says so.
    ImportResult Plan(PrefValues& values, std::vector<Change>& changes) const;
    // Moves the staged files the folder lacks into place, but those in `skip`; counted in
    // the result's files. A picture's `backupRecording` is left empty: a staged copy
    // not moved is at StagedPath(its recording's name).
    void PlaceFiles(ImportResult& result, const std::set<std::string, std::less<>>& skip);
    // The moves on disk.
    bool SyncFolder() const;
    // The staging folder, left for the caller to remove (a big one takes a while).
    std::string ReleaseStaging();
    bool staged() const { return !staging_.empty(); }

   private:
    bool Begin();
    bool StageNextFile();

    std::string path_;
    DataFolder folder_;
    size_t maxFileBytes_;
    std::string staging_;
    HeldLock stagingLock_;  // held while staging_ is ours, for other games
    sqlite3* db_ = nullptr;
    sqlite3_stmt* files_ = nullptr;
    int64_t fileCount_ = 0, filesRead_ = 0;
    PrefValues values_;
    std::set<std::string, std::less<>> staged_;  // in the staging folder
    bool begun_ = false, done_ = false, isBackup_ = false;
    std::string error_;
  };

  // Removes the staging folders in `folder` that no import of this process or of another
  // game on the folder is using (a kill left them): folders named as an import names them (kStagingFolder, '-', six
  // letters or digits) and nothing else, never a file or a link. How many went.
  static int RemoveStaleStaging(const DataFolder& folder);
  // Whether `name` has the form of a staging folder's name.
  static bool IsStagingName(std::string_view name);

  // Whether a backup may write the data folder file `name`: a plain name the folder
  // accepts, not hidden, and none of the store's own files or an earlier backup.
  static bool MayRestoreFile(std::string_view name);
};

}  // namespace tesserae
