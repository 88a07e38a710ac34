#include "engine/works_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "engine/data_folder.h"
#include "engine/file_io.h"
#include "engine/held_lock.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/sqlite_prefs.h"
#include "engine/sqlite_statement.h"

namespace tesserae {

namespace {

namespace fs = std::filesystem;

// The keys whose merge is more than "take it where missing".
constexpr std::string_view kStatusPrefix = "item_status_";
constexpr std::string_view kProgressPrefix = "game_progress_";
// A picture's recording, as the board names it (TimeLapseRecording::FileName).
constexpr std::string_view kRecordingSuffix = ".timelapse";
constexpr std::string_view kUnlockPrefix = "adUnlocked_";
constexpr std::string_view kComplete = "complete";
const std::set<std::string, std::less<>> kLists = {"mywork_items", "mycreate_items"};

// A path as an SQLite URI's path: every byte but the unreserved ones and '/' escaped,
// so no '?' or '#' in a file name can add an option.
std::string UriPath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Ours in order, then the backup's that we lack.
std::string UniteLists(const std::string& ours, const std::string& theirs) {
  std::vector<std::string> items = SplitList(ours);
  std::set<std::string> seen(items.begin(), items.end());
  for (std::string& item : SplitList(theirs))
    if (seen.insert(item).second) items.push_back(std::move(item));
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "|") + item;
  return out;
}

const std::string* StringOf(const PrefValue* value) { return value ? std::get_if<std::string>(value) : nullptr; }

// What the store should hold for `key` after the merge; null: keep what it has.
std::optional<PrefValue> Merged(const std::string& key, const PrefValue* ours, const PrefValue& theirs,
                                const PrefValues& mine, const PrefValues& backup) {
  if (kLists.contains(key)) {
    const std::string* a = StringOf(ours);
    const std::string* b = StringOf(&theirs);
    if (!b) return std::nullopt;
    if (!ours) return theirs;
    if (!a) return std::nullopt;
    std::string united = UniteLists(*a, *b);
    if (united == *a) return std::nullopt;
    return PrefValue(std::move(united));
  }
  if (key.starts_with(kStatusPrefix)) {
    const std::string* b = StringOf(&theirs);
    if (!ours) return theirs;
    if (b && *b == kComplete && !(StringOf(ours) && *StringOf(ours) == kComplete)) return theirs;
    return std::nullopt;
  }
  if (key.starts_with(kProgressPrefix)) {
    // A picture finished on either side takes no progress from the backup.
    const std::string status = std::string(kStatusPrefix) + key.substr(kProgressPrefix.size());
    auto complete = [&status](const PrefValues& values) {
      auto it = values.find(status);
      return it != values.end() && StringOf(&it->second) && *StringOf(&it->second) == kComplete;
    };
    if (complete(mine) || (ours && complete(backup))) return std::nullopt;
    if (!ours) return theirs;
    auto a = DigitBits(*ours);
    auto b = DigitBits(theirs);
    if (!a || !b) return std::nullopt;
    if (a->size() == b->size()) {
      BitString united = *a;
      united.UniteWith(*b);
      if (united.Count() == a->Count()) return std::nullopt;
      return PrefValue(std::move(united));
    }
    // Different pictures under one name: the one painted further.
    if (b->Count() > a->Count()) return PrefValue(std::move(*b));
    return std::nullopt;
  }
  if (key.starts_with(kUnlockPrefix)) {
    const int* b = std::get_if<int>(&theirs);
    const int* a = ours ? std::get_if<int>(ours) : nullptr;
    if (!ours || (b && *b != 0 && (!a || *a == 0))) return theirs;
    return std::nullopt;
  }
  if (!ours) return theirs;
  return std::nullopt;
}

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The tables, the marker and every value, in the transaction the files join.
bool WriteValues(sqlite3* db, const PrefValues& values, std::string& error) {
  if (!SqliteExec(db,
                  "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                  "CREATE TABLE backup(format INTEGER NOT NULL);"
                  "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value BLOB, length INTEGER);"
                  "CREATE TABLE files(name TEXT PRIMARY KEY, bytes BLOB NOT NULL);",
                  error))
    return false;
  {
    SqliteStatement marker(db, "INSERT INTO backup(format) VALUES(?)");
    if (!marker) return error = sqlite3_errmsg(db), false;
    sqlite3_bind_int(marker.s, 1, WorksBackup::kFormat);
    if (sqlite3_step(marker.s) != SQLITE_DONE) return error = sqlite3_errmsg(db), false;
  }
  SqliteStatement row(db, "INSERT INTO prefs(key, type, value, length) VALUES(?, ?, ?, ?)");
  if (!row) return error = sqlite3_errmsg(db), false;
  for (const auto& [key, value] : values) {
    sqlite3_reset(row.s);
    sqlite3_clear_bindings(row.s);
    sqlite3_bind_text(row.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    SqlitePrefs::BindValue(row.s, 2, value);
    if (sqlite3_step(row.s) != SQLITE_DONE) return error = sqlite3_errmsg(db), false;
  }
  return true;
}

std::vector<std::string> FileNames(const DataFolder& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.Root(), ec)) {
    const std::string name = entry.path().filename().string();
    // Only regular files of our own: a link could point anywhere.
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec) || !WorksBackup::MayRestoreFile(name)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Refuses what a crafted file could make a query do beyond reading our tables.
void Harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

}  // namespace

std::string WorksBackup::FileName() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  if (std::strftime(date, sizeof date, "%Y%m%d", &local) == 0) return "tesserae-backup.db";
  return std::string("tesserae-backup-") + date + ".db";
}

bool WorksBackup::MayRestoreFile(std::string_view name) {
  if (!DataFolder::IsPlainFileName(name) || name.front() == '.' || name.find("..") != std::string_view::npos)
    return false;
  // The store's own files come back through the values, never whole.
  for (std::string_view own : {"tesserae.db", "prefs.json"})
    if (name.starts_with(own)) return false;
  // A backup kept in the data folder (where no pictures folder could be made) is not a
  // work: carried, each backup would hold every one before it.
  if (name.starts_with("tesserae-backup") && name.ends_with(".db")) return false;
  return !name.ends_with(".tmp") && !name.ends_with(".part");
}

bool WorksBackup::Write(const PrefStore& store, const DataFolder& folder, const std::string& path, std::string& error) {
  Writer writer(store.Values(), folder, path);
  while (writer.Next()) {
  }
  error = writer.error();
  return writer.ok();
}

WorksBackup::Writer::Writer(PrefValues values, DataFolder folder, std::string path)
    : values_(std::move(values)), folder_(std::move(folder)), path_(std::move(path)) {}

WorksBackup::Writer::~Writer() {
  sqlite3_close_v2(db_);
  std::error_code ec;
  if (begun_ && !ok()) fs::remove(path_, ec);
}

bool WorksBackup::Writer::Next() {
  if (done_) return false;
  bool more = false;
  try {
    if (!begun_)
      more = Begin();
    else if (next_ < names_.size())
      more = AddFile(names_[next_++]);
    else
      End();
  } catch (const std::exception& e) {  // out of memory, most likely
    error_ = e.what();
  }
  if (!error_.empty()) more = false;
  done_ = !more;
  return more;
}

float WorksBackup::Writer::progress() const {
  if (done_) return 1;
  if (!begun_) return 0;
  return 0.1f + 0.85f * static_cast<float>(next_) / static_cast<float>(std::max<size_t>(names_.size(), 1));
}

bool WorksBackup::Writer::Begin() {
  begun_ = true;
  std::error_code ec;
  fs::remove(path_, ec);
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  if (!WriteValues(db_, values_, error_)) return false;
  PrefValues().swap(values_);
  names_ = FileNames(folder_);
  return true;
}

bool WorksBackup::Writer::AddFile(const std::string& name) {
  auto bytes = folder_.ReadFile(name);
  if (!bytes) return true;  // gone since it was listed, or unreadable (logged by the folder)
  SqliteStatement file(db_, "INSERT INTO files(name, bytes) VALUES(?, ?)");
  if (!file) return error_ = sqlite3_errmsg(db_), false;
  sqlite3_bind_text(file.s, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  // An empty file's data may be null, which would bind NULL, not an empty blob.
  if (bytes->empty())
    sqlite3_bind_zeroblob(file.s, 2, 0);
  else
    sqlite3_bind_blob64(file.s, 2, bytes->data(), bytes->size(), SQLITE_STATIC);
  if (sqlite3_step(file.s) != SQLITE_DONE) return error_ = sqlite3_errmsg(db_), false;
  return true;
}

void WorksBackup::Writer::End() {
  if (!SqliteExec(db_, "COMMIT", error_)) return;
  const int closed = sqlite3_close_v2(db_);
  db_ = nullptr;
  if (closed != SQLITE_OK)
    error_ = "cannot close the file";
  else if (!SyncFile(path_))
    error_ = "cannot sync the file";
}

int WorksBackup::MergeValues(PrefValues& values, const PrefValues& backup, std::vector<std::string>& pictures,
                             std::vector<Change>* changes) {
  std::set<std::string, std::less<>> listed(pictures.begin(), pictures.end());
  auto merges = [&](std::string_view picture) {
    if (listed.insert(std::string(picture)).second) pictures.emplace_back(picture);
  };
  int count = 0;
  for (const auto& [key, theirs] : backup) {
    auto mine = values.find(key);
    auto merged = Merged(key, mine == values.end() ? nullptr : &mine->second, theirs, values, backup);
    if (!merged) continue;
    ++count;
    if (key.starts_with(kProgressPrefix)) merges(std::string_view(key).substr(kProgressPrefix.size()));
    if (const std::string* status = std::get_if<std::string>(&*merged);
        key.starts_with(kStatusPrefix) && status && *status == kComplete) {
      const std::string_view picture = std::string_view(key).substr(kStatusPrefix.size());
      merges(picture);
      // Finished is one state with no progress left, as the board leaves it.
      std::string progress = std::string(kProgressPrefix) + std::string(picture);
      values.erase(progress);
      if (changes) changes->emplace_back(std::move(progress), std::nullopt);
    }
    if (changes) changes->emplace_back(key, *merged);
    values.insert_or_assign(key, std::move(*merged));
  }
  return count;
}

void WorksBackup::ApplyChanges(PrefStore& store, std::vector<Change> changes) {
  for (Change& change : changes) {
    const std::string& name = change.first;
    if (!change.second) {
      store.DeleteKey(name);
      continue;
    }
    std::visit(
        [&store, &name](auto&& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, int>)
            store.SetInt(name, v);
          else if constexpr (std::is_same_v<T, float>)
            store.SetFloat(name, v);
          else if constexpr (std::is_same_v<T, std::string>)
            store.SetString(name, std::move(v));
          else
            store.SetBits(name, std::move(v));
        },
        std::move(*change.second));
  }
}

WorksBackup::ImportResult WorksBackup::Import(const std::string& path, PrefStore& store, const DataFolder& folder,
                                              size_t maxFileBytes) {
  Reader reader(path, folder, maxFileBytes);
  while (reader.Next()) {
  }
  PrefValues values = store.Values();
  std::vector<Change> changes;
  ImportResult result = reader.Plan(values, changes);
  if (!result.isBackup) return result;
  ApplyChanges(store, std::move(changes));
  if (!store.Save()) result.error = "the merged values could not be saved";
  reader.PlaceFiles(result, {});
  reader.SyncFolder();
  for (MergedPicture& picture : result.pictures) {
    const std::string staged = reader.StagedPath(std::string(picture.name) + std::string(kRecordingSuffix));
    std::string error;
    if (!staged.empty())
      if (auto bytes = FileIo::ReadAll(staged, maxFileBytes, error)) picture.backupRecording = std::move(*bytes);
  }
  return result;
}

namespace {

// The staging folders of the readers alive in this process, which a removal of stale
// ones must leave alone: a cancelled import may still be staging on its worker.
std::mutex& StagingInUseLock() {
  static std::mutex lock;
  return lock;
}
std::set<std::string>& StagingInUse() {
  static std::set<std::string> folders;
  return folders;
}
void ReleaseStagingName(const std::string& folder) {
  if (folder.empty()) return;
  std::lock_guard guard(StagingInUseLock());
  StagingInUse().erase(folder);
}

// Another game on the same folder: each staging folder holds a lock file its reader keeps
// locked, and a folder is made with its lock, or looked over for removal, only under a
// lock of the data folder itself (no file of its own left there), so no game takes
// another's folder, just made, for a left-over.
constexpr const char* kStagingLock = ".lock";

// Whether another game's reader holds the folder: its lock file is there and locked.
bool HeldByAnotherGame(const fs::path& staging) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(staging / kStagingLock, ec))) return false;
  return !HeldLock::Take((staging / kStagingLock).string(), LOCK_EX | LOCK_NB, false).held();
}

}  // namespace

bool WorksBackup::IsStagingName(std::string_view name) {
  const std::string_view prefix = Reader::kStagingFolder;
  // mkdtemp's six letters or digits after the dash.
  if (name.size() != prefix.size() + 7 || !name.starts_with(prefix) || name[prefix.size()] != '-') return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()) + 1, name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

int WorksBackup::RemoveStaleStaging(const DataFolder& folder) {
  if (folder.Root().empty()) return 0;
  std::vector<fs::path> stale;
  {
    // Held while listing only: a reader makes and names its folder under them, so none
    // is taken for stale between the two.
    std::lock_guard guard(StagingInUseLock());
    const HeldLock others = HeldLock::Take(folder.Root(), LOCK_EX, false);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Root(), ec)) {
      if (!IsStagingName(entry.path().filename().string()) || StagingInUse().contains(entry.path().string())) continue;
      // The entry itself, not what a link names: a link to a folder elsewhere stays.
      std::error_code statError;
      if (fs::is_directory(fs::symlink_status(entry.path(), statError)) && !HeldByAnotherGame(entry.path()))
        stale.push_back(entry.path());
    }
  }
  int removed = 0;
  for (const fs::path& path : stale) {
    // remove_all takes links inside the folder away as links, never what they name.
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
      Log::Warning("Backup: couldn't remove the left-over import folder " + path.filename().string() + ": " +
                   ec.message());
    } else {
      ++removed;
    }
  }
  if (removed) Log::Info("Backup: removed " + std::to_string(removed) + " left-over import folder(s)");
  return removed;
}

WorksBackup::Reader::Reader(std::string path, DataFolder folder, size_t maxFileBytes)
    : path_(std::move(path)), folder_(std::move(folder)), maxFileBytes_(maxFileBytes) {}

WorksBackup::Reader::~Reader() {
  sqlite3_finalize(files_);
  sqlite3_close_v2(db_);
  std::error_code ec;
  stagingLock_.Reset();
  if (!staging_.empty()) fs::remove_all(staging_, ec);
  ReleaseStagingName(staging_);
}

std::string WorksBackup::Reader::ReleaseStaging() {
  stagingLock_.Reset();
  ReleaseStagingName(staging_);
  return std::exchange(staging_, {});
}

bool WorksBackup::Reader::Next() {
  if (done_) return false;
  bool more = false;
  try {
    more = begun_ ? StageNextFile() : Begin();
  } catch (const std::exception& e) {  // out of memory, most likely
    error_ = e.what();
    isBackup_ = false;
  }
  done_ = !more;
  if (done_) {
    sqlite3_finalize(files_);
    files_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  return more;
}

float WorksBackup::Reader::progress() const {
  if (done_) return 1;
  if (!begun_) return 0;
  return 0.1f + 0.9f * static_cast<float>(filesRead_) / static_cast<float>(std::max<int64_t>(fileCount_, 1));
}

std::string WorksBackup::Reader::StagedPath(std::string_view name) const {
  if (!staged_.contains(name)) return {};
  return (fs::path(staging_) / name).string();
}

std::string WorksBackup::Reader::ScratchFolder() const {
  if (staging_.empty()) return {};
  // Not a plain file name, so no staged file can take it.
  const fs::path scratch = fs::path(staging_) / ".scratch";
  std::error_code ec;
  fs::create_directory(scratch, ec);
  return ec ? std::string() : scratch.string();
}

bool WorksBackup::Reader::Begin() {
  begun_ = true;
  const std::string uri = "file:" + UriPath(fs::absolute(path_).string()) + "?mode=ro&immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  Harden(db_);
  {
    SqliteStatement marker(db_, "SELECT format FROM backup");
    if (!marker || sqlite3_step(marker.s) != SQLITE_ROW || sqlite3_column_int(marker.s, 0) != kFormat) {
      error_ = marker ? "no backup marker of a known format" : sqlite3_errmsg(db_);
      return false;
    }
  }
  {
    SqliteStatement rows(db_, "SELECT key, type, value, length FROM prefs");
    if (!rows) return error_ = sqlite3_errmsg(db_), false;
    int step;
    while ((step = sqlite3_step(rows.s)) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 0));
      std::string k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(rows.s, 0)));
      if (auto v = SqlitePrefs::ReadValue(rows.s, 1, k)) values_[std::move(k)] = std::move(*v);
    }
    if (step != SQLITE_DONE) return error_ = sqlite3_errmsg(db_), false;
  }
  {
    SqliteStatement count(db_, "SELECT count(*) FROM files");
    if (!count || sqlite3_step(count.s) != SQLITE_ROW) return error_ = sqlite3_errmsg(db_), false;
    fileCount_ = sqlite3_column_int64(count.s, 0);
  }
  // A file past the cap is not even read: it could only fill the disk.
  if (sqlite3_prepare_v2(db_, "SELECT name, CASE WHEN length(bytes) <= ?1 THEN bytes END, length(bytes) FROM files", -1,
                         &files_, nullptr) != SQLITE_OK)
    return error_ = sqlite3_errmsg(db_), false;
  sqlite3_bind_int64(files_, 1, static_cast<sqlite3_int64>(maxFileBytes_));
  isBackup_ = true;

  // A staging folder of an import a kill ended is of no use to anyone.
  RemoveStaleStaging(folder_);
  std::string pattern = (fs::path(folder_.Root()) / (std::string(kStagingFolder) + "-XXXXXX")).string();
  auto noRoom = [&] {
    error_ = "no room to read the backup's files in";
    isBackup_ = false;
    return false;
  };
  std::lock_guard guard(StagingInUseLock());
  if (!folder_.Ensure()) return noRoom();
  const HeldLock others = HeldLock::Take(folder_.Root(), LOCK_EX, false);
  if (!mkdtemp(pattern.data())) return noRoom();
  staging_ = pattern;
  StagingInUse().insert(staging_);
  // Without it (a file system with no locks) this process's own list still keeps it.
  stagingLock_ = HeldLock::Take((fs::path(staging_) / kStagingLock).string(), LOCK_EX | LOCK_NB, true);
  return true;
}

bool WorksBackup::Reader::StageNextFile() {
  const int step = sqlite3_step(files_);
  if (step != SQLITE_ROW) {
    if (step != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
    return false;
  }
  ++filesRead_;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(files_, 0));
  const std::string name(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(files_, 0)));
  if (!MayRestoreFile(name)) {
    Log::Warning("Backup: skipped a file that is not a plain name of the data folder");
    return true;
  }
  // The player's own copy stays; of those, only a recording is read, for the order of
  // the paints it brings.
  const bool kept = folder_.Exists(name);
  if (kept && !name.ends_with(kRecordingSuffix)) return true;
  const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(files_, 1));
  const size_t size = static_cast<size_t>(sqlite3_column_bytes(files_, 1));
  if (size > maxFileBytes_ || static_cast<uint64_t>(sqlite3_column_int64(files_, 2)) > maxFileBytes_) {
    if (!kept) Log::Warning("Backup: skipped " + name + ", larger than any file the game keeps");
    return true;
  }
  std::string error;
  if (FileIo::WriteAtomically((fs::path(staging_) / name).string(), std::span<const uint8_t>(bytes, bytes ? size : 0),
                              error)) {
    staged_.insert(name);
  } else {
    Log::Warning("Backup: cannot stage " + name + ": " + error);
    error_ = "a file could not be written";
  }
  return true;
}

WorksBackup::ImportResult WorksBackup::Reader::Plan(PrefValues& values, std::vector<Change>& changes) const {
  ImportResult result;
  result.isBackup = isBackup_ && done_;
  result.error = error_;
  if (!result.isBackup) {
    if (result.error.empty()) result.error = "not read to its end";
    return result;
  }
  std::vector<std::string> pictures;
  result.values = MergeValues(values, values_, pictures, &changes);
  for (std::string& picture : pictures) result.pictures.push_back({std::move(picture), {}});
  return result;
}

void WorksBackup::Reader::PlaceFiles(ImportResult& result, const std::set<std::string, std::less<>>& skip) {
  for (auto it = staged_.begin(); it != staged_.end();) {
    const std::string& name = *it;
    const auto target = folder_.Path(name);
    if (skip.contains(name) || !target || folder_.Exists(name)) {  // the player's own copy stays
      ++it;
      continue;
    }
    std::error_code ec;
    fs::rename(fs::path(staging_) / name, *target, ec);
    if (ec) {
      Log::Warning("Backup: cannot move " + name + " into the data folder: " + ec.message());
      result.error = "a file could not be written";
      ++it;
      continue;
    }
    ++result.files;
    it = staged_.erase(it);
  }
}

bool WorksBackup::Reader::SyncFolder() const {
  if (SyncFile(folder_.Root())) return true;
  Log::Warning("Backup: cannot sync the data folder");
  return false;
}

}  // namespace tesserae
