/*
 * Forwards static preference calls to one process-wide store pointer, which Get fetches for each
 * call. Bind has to come before the first call whose result matters, as nothing is queued for a
 * store bound later.
 */
#include "engine/player_prefs.h"

#include "engine/log.h"
#include "engine/pref_store.h"

namespace tesserae {

namespace {
PrefStore* bound = nullptr;
bool warned = false;
// Warns on the first call made without a store, then stays quiet: warned is not reset, even when a
// store is bound and later unbound.
PrefStore* Get() {
  if (!bound && !warned) {
    warned = true;
    Log::Warning("no preference store bound; preferences are not kept");
  }
  return bound;
}
}  // namespace

// Keeps only the pointer and takes no ownership, so the store must outlive its binding; null
// unbinds it.
void PlayerPrefs::Bind(PrefStore* store) { bound = store; }
PrefStore* PlayerPrefs::store() { return bound; }

void PlayerPrefs::SetInt(const std::string& key, int value) {
  if (auto* s = Get()) s->SetInt(key, value);
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  auto* s = Get();
  return s ? s->GetInt(key, defaultValue) : defaultValue;
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
  if (auto* s = Get()) s->SetFloat(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  auto* s = Get();
  return s ? s->GetFloat(key, defaultValue) : defaultValue;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  if (auto* s = Get()) s->SetString(key, value);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  auto* s = Get();
  return s ? s->GetString(key, defaultValue) : defaultValue;
}
bool PlayerPrefs::HasKey(const std::string& key) {
  auto* s = Get();
  return s && s->HasKey(key);
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  if (auto* s = Get()) s->DeleteKey(key);
}
void PlayerPrefs::Save() {
  if (auto* s = Get()) s->Save();
}

}  // namespace tesserae
