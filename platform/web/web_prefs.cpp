#include "platform/web/web_prefs.h"

#include <emscripten/emscripten.h>

#include <bit>
#include <cstdlib>

namespace tesserae {

namespace {

enum Type { kInt = 1, kFloat = 2, kString = 3, kBits = 4 };

// clang-format off
EM_JS(int, tesserae_prefs_ready, (), { return Module.tesseraePrefs && Module.tesseraePrefs.db ? 1 : 0; });
// Fills the list the accessors below read: every record ("all") or the other tabs'
// news; returns its length.
EM_JS(int, tesserae_prefs_take, (int news), { return Module.tesseraePrefs.take(news !== 0); });
EM_JS(char*, tesserae_prefs_key, (int i), {
  const k = Module.tesseraePrefs.list[i][0];
  const n = lengthBytesUTF8(k) + 1, p = _malloc(n);
  stringToUTF8(k, p, n);
  return p;
});
EM_JS(int, tesserae_prefs_type, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r ? r.t : 0; });
EM_JS(double, tesserae_prefs_number, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r.t <= 2 ? r.v : r.n; });
EM_JS(int, tesserae_prefs_size, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r.t >= 3 ? r.v.length : 0; });
EM_JS(void, tesserae_prefs_copy, (int i, unsigned char* to), { HEAPU8.set(Module.tesseraePrefs.list[i][1].v, to); });
EM_JS(void, tesserae_prefs_begin, (), { Module.tesseraePrefs.begin(); });
EM_JS(void, tesserae_prefs_put, (const char* key, int type, double number, const unsigned char* bytes, int size), {
  const v = type <= 2 ? number : HEAPU8.slice(bytes, bytes + size);
  Module.tesseraePrefs.put(UTF8ToString(key), type <= 2 ? { t: type, v: v } : { t: type, v: v, n: number });
});
EM_JS(void, tesserae_prefs_delete, (const char* key), { Module.tesseraePrefs.put(UTF8ToString(key), null); });
EM_JS(void, tesserae_prefs_commit, (), { Module.tesseraePrefs.commit(); });
EM_JS(int, tesserae_prefs_busy, (), { return Module.tesseraePrefs.busy() ? 1 : 0; });
EM_JS(char*, tesserae_prefs_failed, (), {
  const f = Module.tesseraePrefs.takeFailed();
  if (!f) return 0;
  const text = JSON.stringify(f);
  const n = lengthBytesUTF8(text) + 1, p = _malloc(n);
  stringToUTF8(text, p, n);
  return p;
});
// clang-format on

std::string TakeString(char* p) {
  std::string s = p ? p : "";
  free(p);
  return s;
}

std::optional<PrefValue> ValueAt(int i) {
  const int type = tesserae_prefs_type(i);
  const double number = tesserae_prefs_number(i);
  auto bytes = [&] {
    std::string b(static_cast<size_t>(tesserae_prefs_size(i)), '\0');
    if (!b.empty()) tesserae_prefs_copy(i, reinterpret_cast<unsigned char*>(b.data()));
    return b;
  };
  switch (type) {
    case kInt:
      return PrefValue(static_cast<int>(number));
    case kFloat:
      return PrefValue(std::bit_cast<float>(static_cast<uint32_t>(number)));
    case kString:
      return PrefValue(bytes());
    case kBits: {
      const std::string b = bytes();
      if (auto bits =
              BitString::FromBytes({reinterpret_cast<const uint8_t*>(b.data()), b.size()}, static_cast<size_t>(number)))
        return PrefValue(std::move(*bits));
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The list as changes; a record that is not one the game wrote is skipped.
std::vector<PrefChange> TakeList(bool news) {
  std::vector<PrefChange> out;
  const int n = tesserae_prefs_take(news ? 1 : 0);
  for (int i = 0; i < n; ++i) {
    std::string key = TakeString(tesserae_prefs_key(i));
    if (tesserae_prefs_type(i) == 0)
      out.push_back({std::move(key), std::nullopt});
    else if (auto v = ValueAt(i))
      out.push_back({std::move(key), std::move(*v)});
  }
  return out;
}

}  // namespace

std::unique_ptr<WebPrefs> WebPrefs::Open() {
  if (!tesserae_prefs_ready()) return nullptr;
  return std::make_unique<WebPrefs>();
}

bool WebPrefs::ReadAll(PrefValues& out) {
  for (PrefChange& c : TakeList(false))
    if (c.value) out[std::move(c.key)] = std::move(*c.value);
  return true;
}

void WebPrefs::Write(std::vector<PrefChange> changes, bool) {
  if (changes.empty()) return;
  tesserae_prefs_begin();
  for (const PrefChange& c : changes) {
    if (!c.value) {
      tesserae_prefs_delete(c.key.c_str());
      continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, int>) {
            tesserae_prefs_put(c.key.c_str(), kInt, v, nullptr, 0);
          } else if constexpr (std::is_same_v<T, float>) {
            tesserae_prefs_put(c.key.c_str(), kFloat, std::bit_cast<uint32_t>(v), nullptr, 0);
          } else if constexpr (std::is_same_v<T, std::string>) {
            tesserae_prefs_put(c.key.c_str(), kString, 0, reinterpret_cast<const unsigned char*>(v.data()),
                               static_cast<int>(v.size()));
          } else {
            tesserae_prefs_put(c.key.c_str(), kBits, static_cast<double>(v.size()), v.Bytes().data(),
                               static_cast<int>(v.Bytes().size()));
          }
        },
        *c.value);
  }
  tesserae_prefs_commit();
}

std::vector<PrefChange> WebPrefs::TakeOthersChanges() { return TakeList(true); }

std::vector<std::string> WebPrefs::TakeFailedKeys(std::string& reason) {
  std::vector<std::string> keys;
  const std::string text = TakeString(tesserae_prefs_failed());
  if (text.empty()) return keys;
  const nlohmann::json failed = nlohmann::json::parse(text, nullptr, false);
  if (failed.is_discarded() || !failed.is_object()) return keys;
  reason = failed.value("reason", std::string("write failed"));
  if (failed.contains("keys") && failed["keys"].is_array())
    for (const auto& k : failed["keys"])
      if (k.is_string()) keys.push_back(k.get<std::string>());
  return keys;
}

bool WebPrefs::Busy() { return tesserae_prefs_busy() != 0; }

}  // namespace tesserae
