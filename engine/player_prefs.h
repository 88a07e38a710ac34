// The preference store the game's static helpers use. The app binds its world's store
// at start-up; tests bind their own. Unbound, reads give defaults and writes are
// dropped with one warning.
#pragma once
#include <string>

namespace tesserae {

class PrefStore;

class PlayerPrefs {
 public:
  static void Bind(PrefStore* store);
  static PrefStore* store();

  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = {});
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void Save();
};

}  // namespace tesserae
