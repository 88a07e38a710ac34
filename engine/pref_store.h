// Key-value preferences: int, float and string values under string keys, kept in
// memory and written to one JSON file by Save(). Main thread only.
//
// Save() replaces the file atomically (temporary file, fsync, rename, fsync of the
// folder), so a crash at any point leaves either the previous flush or the new one.
// Nothing is written between flushes: values set after the last Save() are lost if
// the process dies. The destructor does not flush; the app calls Save() on quit and
// pause.
#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace tesserae {

class PrefStore {
 public:
  // An empty path keeps the store in memory only; Save() then writes nothing.
  explicit PrefStore(std::string filePath = {});

  // Replaces the values with the file's. A missing file is an empty store; one that
  // is not a store at all is moved aside to "<file>.corrupt-<n>" and logged. Single
  // unreadable values (an unknown type, an int out of range, a malformed float) are
  // written to such a copy and dropped, each logged by key, and the file is rewritten
  // with the good ones. A "<file>.tmp" left by a
  // crash during a flush is removed. Never throws.
  void Load();

  // Setting a key replaces its value and its type.
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, std::string value);

  // The default comes back when the key is missing or holds another type.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Every key with its type and value, for debug dumps:
  // {key: {"type": "int"|"float"|"string", "value": ...}}. Strings that are not
  // valid UTF-8 show with U+FFFD in place of the bad bytes; a NaN or infinite float
  // shows as its text ("nan", "inf", "-inf").
  nlohmann::json Keys() const;

  // Flushes to the file if anything changed since the last successful flush.
  // Returns false (and logs) when the write failed; the values stay in memory and
  // the next Save() tries again. Never throws.
  bool Save();

  bool Dirty() const { return dirty_; }

  // Called on the main thread after every failed flush, so the game can tell the
  // player; the values stay in memory for the next flush.
  std::function<void()> onSaveFailed;
  const std::string& FilePath() const { return filePath_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Set(const std::string& key, Value value);
  // False (and `error`) when the file is not a store; unreadable entries go to
  // `rejected` as {key: {"entry", "reason"}}.
  bool ParseFile(const std::string& text, std::string& error, nlohmann::json& rejected);
  // Null when the entry was read into values_, else why not.
  const char* ParseEntry(const std::string& key, const nlohmann::json& entry);
  std::string FreeCorruptPath() const;
  void MoveAside(const std::string& reason);
  void SetAside(const nlohmann::json& rejected);
  bool WriteFile(const std::string& contents);

  std::string filePath_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
};

}  // namespace tesserae
