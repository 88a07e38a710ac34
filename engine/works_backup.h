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
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_folder.h"
#include "engine/pref_value.h"

struct sqlite3;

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

  // Whether a backup may write the data folder file `name`: a plain name the folder
  // accepts, not hidden, and none of the store's own files.
  static bool MayRestoreFile(std::string_view name);
};

}  // namespace tesserae
