/*
 * Keeps preferences in a map in memory and hands the changed ones to a backend in batches. Load
 * fills the map from the backend and then takes in a legacy JSON file; after that, setters change
 * the map and mark keys in dirty_, and Commit turns the marks into PrefChange entries. Commit also
 * collects keys whose write failed into retry_ and takes in other writers' changes, except to keys
 * that still wait to be written here. Save is a Commit that waits for the result. ownBits_,
 * grows_, deleted_ and ends_ describe keys beside the map and have to be kept in step with it.
 */
#include "engine/pref_store.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <sstream>

#include "engine/file_io.h"
#include "engine/legacy_prefs.h"
#include "engine/log.h"
#include "engine/pref_text.h"
#ifndef __EMSCRIPTEN__
#include "engine/sqlite_prefs.h"
#endif

namespace tesserae {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using pref_text::ShortKey;
using pref_text::ToValidUtf8;

// Shorter digit strings are not worth the conversion.
constexpr size_t kBitsFrom = 256;

// The held type counts: int 1 and float 1 differ, so setting one over the other is a change.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  // Compare float bits, so NaN equals itself and -0 differs from 0.
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

// Looks at the path's own status, so a symbolic link is refused even when it leads to a regular
// file, and refuses by size before reading. text is assigned only on success.
bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
    error = "not a regular file";
    return false;
  }
  const auto size = fs::file_size(path, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  if (size > LegacyPrefs::kMaxFileBytes) {
    error = "larger than " + std::to_string(LegacyPrefs::kMaxFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // An empty file sets the fail bit on out, not on in, so it passes the check below with an empty
  // text.
  if (in) out << in.rdbuf();
  if (!in || in.bad()) {
    error = "cannot read it";
    return false;
  }
  text = std::move(out).str();
  return true;
}

}  // namespace

PrefStore::PrefStore(std::string databasePath, Limits limits) : filePath_(std::move(databasePath)), limits_(limits) {}

// given_ records that the caller chose the backend, so Load opens no database by path even if the
// pointer is null.
PrefStore::PrefStore(std::string databasePath, std::unique_ptr<PrefBackend> backend)
    : filePath_(std::move(databasePath)), backend_(std::move(backend)), given_(true) {}

PrefStore::~PrefStore() = default;

std::string PrefStore::LegacyPath() const {
  if (filePath_.empty()) return {};
  return (fs::path(filePath_).parent_path() / "prefs.json").string();
}

void PrefStore::Load() {
  values_.clear();
  dirty_.clear();
  retry_.clear();
  ownBits_.clear();
  grows_.clear();
  deleted_.clear();
  ends_.clear();
#ifndef __EMSCRIPTEN__
  if (!backend_ && !given_ && !filePath_.empty()) backend_ = SqlitePrefs::Open(filePath_, limits_.maxDatabaseBytes);
#endif
  // Whatever a failed read left in the two maps is dropped; the backend itself stays in use for
  // later writes.
  if (backend_ && !backend_->ReadAll(values_, ends_)) {
    values_.clear();
    ends_.clear();
  }
  ImportLegacy();
}

// A file that cannot be read or parsed is moved aside whole. From a readable one the rejected
// entries are copied to a side file and the rest set where the database lacks the key; the file is
// renamed only after a successful Save, so until then the next start reads it again.
void PrefStore::ImportLegacy() {
  const std::string path = LegacyPath();
  std::error_code ec;
  // symlink_status sees a dangling link as present; ReadWhole then refuses it as not a regular
  // file.
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return;
  // A write cut off before its rename; the file itself holds the last flush.
  fs::remove(path + ".tmp", ec);

  std::string text, error;
  LegacyPrefs legacy;
  if (!ReadWhole(path, text, error)) {
    legacy.error = error;
  } else {
    legacy = LegacyPrefs::Parse(text);
  }
  if (!legacy.error.empty()) {
    const std::string aside = FileIo::FreeCorruptPath(path);
    if (!aside.empty()) fs::rename(path, aside, ec);
    Log::Error("preferences " + path + " are corrupt (" + legacy.error + ")" +
               (aside.empty() || ec ? "; left in place" : "; moved to " + aside) + ", nothing imported");
    return;
  }
  for (const std::string& w : legacy.warnings) Log::Warning(path + ": " + w);
  if (!legacy.rejected.empty()) {
    const std::string aside = FileIo::FreeCorruptPath(path);
    const std::string contents = LegacyPrefs::RejectedFile(legacy.rejected);
    const bool copied = !aside.empty() &&
                        FileIo::WriteAtomically(
                            aside, std::span(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()), 0600)
                            .replaced();
    for (const LegacyPrefs::Rejected& r : legacy.rejected)
      Log::Error("preference \"" + ShortKey(r.key) + "\" in " + path + " is unreadable (" + r.reason + ")" +
                 (copied ? "; moved to " + aside : "; dropped"));
  }
  // The database may have been written since by this version: what it holds is newer.
  size_t imported = 0;
  for (auto& [key, value] : legacy.values)
    if (!values_.count(key)) {
      Set(key, std::move(value));
      ++imported;
    }
  // Without a backend Save returns true though nothing was written, so the rename below must not
  // be reached.
  if (!backend_) {
    Log::Warning("preferences " + path + " read into memory; it stays until the store can be written");
    return;
  }
  if (!Save()) return;  // tried again at the next start
  fs::rename(path, path + ".imported", ec);
  Log::Info("imported " + std::to_string(imported) + " preference(s) from " + path +
            (ec ? "; it could not be renamed: " + ec.message() : "; renamed " + path + ".imported"));
}

// SetInt, SetFloat, SetString and the whole-value SetBits all pass through here. The ownBits_ and
// grows_ marks are cleared first, even when the value proves unchanged; SetBits puts them back
// afterwards.
void PrefStore::Set(const std::string& key, PrefValue value) {
  // Keys are the database's text.
  if (!pref_text::IsValidUtf8(key)) {
    Log::Warning("preference key \"" + ToValidUtf8(key) + "\" is not valid UTF-8; not stored");
    return;
  }
  if (!ownBits_.empty()) ownBits_.erase(key);
  if (!grows_.empty()) grows_.erase(key);
  // A string of 256 or more digits is held as bits, and one that FromDigits refuses stays a
  // string. GetString turns bits back into digits.
  if (std::string* s = std::get_if<std::string>(&value); s && s->size() >= kBitsFrom)
    if (auto bits = BitString::FromDigits(*s)) value = std::move(*bits);
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Setting the held value again leaves the key unmarked, so it causes no write.
    if (SameValue(it->second, value)) return;
    it->second = std::move(value);
  } else {
    values_.emplace(key, std::move(value));
  }
  dirty_.insert(key);
}

void PrefStore::SetInt(const std::string& key, int value) { Set(key, value); }
void PrefStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void PrefStore::SetString(const std::string& key, std::string value) { Set(key, std::move(value)); }
// Fewer than 256 bits are kept as a digit string, so ownBits_ names only keys held as a BitString.
// The marks come after Set, which clears them, and the lookups skip a new key that Set refused.
void PrefStore::SetBits(const std::string& key, BitString bits) {
  if (bits.size() < kBitsFrom) {
    Set(key, bits.ToDigits());
  } else {
    Set(key, std::move(bits));
    if (values_.count(key)) ownBits_.insert(key);
  }
  if (values_.count(key)) grows_.insert(key);
}

// Copies just the listed words, provided SetBits stored the held value and the size is unchanged;
// otherwise the whole value is set. The caller must list every word that differs, as an unlisted
// one keeps its old content.
void PrefStore::SetBits(const std::string& key, const BitString& bits, std::span<const uint32_t> changedWords) {
  auto it = ownBits_.count(key) ? values_.find(key) : values_.end();
  BitString* held = it == values_.end() ? nullptr : std::get_if<BitString>(&it->second);
  if (!held || held->size() != bits.size()) {
    SetBits(key, bits);
    return;
  }
  bool changed = false;
  for (uint32_t w : changedWords)
    if (const uint64_t word = bits.Word(w); held->Word(w) != word) {
      // The store's thread may still be reading the last commit's copy: then this one
      // copy is made, and the words change in place again from the next commit on.
      held->SetWord(w, word);
      changed = true;
    }
  // grows_ needs no update, since a key in ownBits_ is already in it.
  if (changed) dirty_.insert(key);
}

// Types are not converted: a key held as a float or a string gives the default here, and GetFloat
// is as strict.
int PrefStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float PrefStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string PrefStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  if (const BitString* b = std::get_if<BitString>(&it->second)) return b->ToDigits();
  return defaultValue;
}

// Strings are tried too, because SetBits keeps short values as digits. A missing key, a number or
// a string that FromDigits refuses gives nullopt.
std::optional<BitString> PrefStore::GetBits(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const BitString* b = std::get_if<BitString>(&it->second)) return *b;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return BitString::FromDigits(*v);
  return std::nullopt;
}

bool PrefStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

// 0 means that no end is recorded, which is why NewEnd must not hand it out.
PrefEnd PrefStore::EndOf(const std::string& key) const {
  auto it = ends_.find(key);
  return it == ends_.end() ? 0 : it->second;
}

// The count heard_ had reached when another writer's change to this key was last taken in, or 0 if
// none was. It rises with each such change, so two readings that differ mean the key was replaced
// in between.
long PrefStore::HeardOf(const std::string& key) const {
  auto it = heardOf_.find(key);
  return it == heardOf_.end() ? 0 : it->second;
}

// The first call draws a random 52-bit start and later calls count up from it. The counter wraps
// at 53 bits, so at least 2^52 steps lie ahead of any start.
PrefEnd PrefStore::NewEnd() {
  if (nextEnd_ == 0) {
    std::random_device random;
    nextEnd_ = (static_cast<uint64_t>(random()) << 20 ^ random()) & 0xFFFFFFFFFFFFF;
  }
  // Below 2^53, so the browser's numbers hold it whole; never 0.
  nextEnd_ = (nextEnd_ + 1) & 0x1FFFFFFFFFFFFF;
  return nextEnd_ ? nextEnd_ : ++nextEnd_;
}

void PrefStore::DeleteKey(const std::string& key) {
  ownBits_.erase(key);
  grows_.erase(key);
  // An absent key gets no mark and no new end. A present one gets a fresh end, which the next
  // commit sends with the deletion.
  if (values_.erase(key)) {
    dirty_.insert(key);
    deleted_.insert(key);
    ends_[key] = NewEnd();
  }
}

void PrefStore::DeleteAll() {
  for (const auto& [key, value] : values_) {
    dirty_.insert(key);
    deleted_.insert(key);
    ends_[key] = NewEnd();
  }
  values_.clear();
  ownBits_.clear();
  grows_.clear();
}

Json PrefStore::Keys() const {
  Json out = Json::object();
  for (const auto& [key, value] : values_) {
    Json entry;
    if (const int* i = std::get_if<int>(&value)) {
      entry = {{"type", "int"}, {"value", *i}};
    } else if (const float* f = std::get_if<float>(&value)) {
      // JSON has no infinity or NaN and the library would write null for them, so they are shown
      // as text.
      Json shown = std::isfinite(*f) ? Json(*f) : Json(pref_text::FloatToText(*f));
      entry = {{"type", "float"}, {"value", shown}};
    } else if (const BitString* b = std::get_if<BitString>(&value)) {
      entry = {{"type", "string"}, {"value", b->ToDigits()}};
    } else {
      // The library throws when it dumps a string that is not valid UTF-8.
      entry = {{"type", "string"}, {"value", ToValidUtf8(std::get<std::string>(value))}};
    }
    out[key] = std::move(entry);
  }
  return out;
}

// Returns true when the backend reports no failed keys. Commit calls it first for earlier writes
// and, when waiting, again at the end for its own.
bool PrefStore::CheckFailures() {
  if (!backend_) return true;
  std::string reason;
  std::vector<std::string> failed = backend_->TakeFailedKeys(reason);
  if (failed.empty()) return true;
  Log::Error("cannot save preferences " + filePath_ + ": " + reason);
  // Written again, as they are then, by the next Save() (or sooner if set again):
  // alone, so that one value too big to store does not hold back every other.
  for (std::string& key : failed) retry_.insert(std::move(key));
  if (onSaveFailed) onSaveFailed();
  return false;
}

void PrefStore::Commit() { Commit(false); }

bool PrefStore::Commit(bool wait) {
  if (!backend_) {
    // With no backend the map is the whole store; the marks are dropped so that they do not pile
    // up.
    dirty_.clear();
    deleted_.clear();
    return true;
  }
  // Has to come before TakeOthersChanges: a failed key must already be in retry_, or another
  // writer's value would replace the one still to be saved.
  CheckFailures();
  // Other writers are asked a few times a second, not every frame: a question costs
  // a read transaction once our own writes have moved the database on.
  const auto now = std::chrono::steady_clock::now();
  if (wait || now - lastPoll_ >= std::chrono::milliseconds(200)) {
    lastPoll_ = now;
    TakeOthersChanges();
  }
  auto changesOf = [&](const std::set<std::string, std::less<>>& keys) {
    std::vector<PrefChange> changes;
    changes.reserve(keys.size());
    for (const std::string& key : keys) {
      auto it = values_.find(key);
      const bool set = it != values_.end();
      // Deleted and set again since the last commit: the deletion lands too, first, so
      // that the set is one that follows it.
      if (set && deleted_.count(key)) changes.push_back({key, std::nullopt, EndOf(key)});
      // A key absent from the map goes out as nullopt, a deletion. One deleted and then set to 5
      // gives two changes with the same end: first nullopt, then 5.
      changes.push_back(
          {key, set ? std::optional<PrefValue>(it->second) : std::nullopt, EndOf(key), set && grows_.count(key) != 0});
    }
    return changes;
  };
  // A key set again since its failure goes out with dirty_, so it is not sent twice.
  for (const std::string& key : dirty_) retry_.erase(key);
  if (wait && !retry_.empty()) {
    // retry_ is emptied before the write, so a key that fails again is put back by the
    // CheckFailures at the end.
    backend_->Write(changesOf(std::exchange(retry_, {})), false);
    ++handed_;
  }
  std::vector<PrefChange> changes = changesOf(dirty_);
  dirty_.clear();
  deleted_.clear();
  // Waiting, this also waits for everything queued before, and syncs it.
  if (!changes.empty() || wait) {
    ++handed_;  // before the call: a write that waits is done when it returns
    backend_->Write(std::move(changes), wait);
  }
  // Without waiting the answer is true, and a failure shows up at a later Commit's opening check.
  // When waiting, failures found at the opening do not count if the retry went through.
  return !wait || CheckFailures();
}

bool PrefStore::Save() { return Commit(true); }

void PrefStore::TakeOthersChanges() {
  for (PrefChange& c : backend_->TakeOthersChanges()) {
    // The local value is still to be written, so it wins over the other writer's.
    if (dirty_.count(c.key) || retry_.count(c.key)) continue;
    // The held bits are no longer the ones SetBits stored, so the next SetBits must replace them
    // whole instead of patching words into another writer's value.
    ownBits_.erase(c.key);
    grows_.erase(c.key);
    heardOf_[c.key] = ++heard_;
    if (c.end)
      ends_[c.key] = c.end;
    else
      ends_.erase(c.key);
    if (c.value)
      values_[c.key] = std::move(*c.value);
    else
      values_.erase(c.key);
  }
}

// The merge goes straight to the backend and is not kept here, so a store opened by path needs
// Load first; without a backend the call does nothing.
void PrefStore::SetMerge(const std::string& key, PrefMerge merge) {
  if (backend_) backend_->SetMerge(key, std::move(merge), false);
}

void PrefStore::SetPrefixMerge(const std::string& prefix, PrefMerge merge) {
  if (backend_) backend_->SetMerge(prefix, std::move(merge), true);
}

}  // namespace tesserae
