/*
 * Converts preference values between the game's PrefValue types and the records that the page
 * keeps in Module.tesseraePrefs. Reading asks the page to fill a list, then copies it out index by
 * index, so TakeList has to finish with one list before another take refills it. Writing sends a
 * whole batch of changes between one begin and one commit. When the page has to combine stored
 * bytes with new ones, it calls back into C++ through livePrefs, and the result waits in
 * lastMerged for the page to copy.
 */
#include "platform/web/web_prefs.h"

#include <emscripten/emscripten.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tesserae {

namespace {

// These numbers are stored as each record's t, so changing one would make existing records read
// back as another type. The order matters too: the page code takes types up to 2 as plain numbers
// and those from 3 as byte arrays, while 0 is the mark of a deletion.
enum Type { kInt = 1, kFloat = 2, kString = 3, kBits = 4 };

// clang-format off
EM_JS(int, tesserae_prefs_ready, (), { return Module.tesseraePrefs && Module.tesseraePrefs.db ? 1 : 0; });
// Fills the list the accessors below read: every record ("all") or the other tabs'
// news; returns its length.
EM_JS(int, tesserae_prefs_take, (int news), { return Module.tesseraePrefs.take(news !== 0); });
// The string comes from _malloc and belongs to the caller; TakeString copies and frees it.
EM_JS(char*, tesserae_prefs_key, (int i), {
  const k = Module.tesseraePrefs.list[i][0];
  const n = lengthBytesUTF8(k) + 1, p = _malloc(n);
  stringToUTF8(k, p, n);
  return p;
});
// An entry without a record gives 0, the same as a deletion, so TakeList reports both as a key
// without a value.
EM_JS(int, tesserae_prefs_type, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r ? r.t : 0; });
EM_JS(double, tesserae_prefs_end, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r && r.e ? r.e : 0; });
// Types 3 and 4 keep their bytes in v, and n holds the extra number: the bit count for kBits, 0
// for kString. A record has to exist here, so the type is checked for 0 first.
EM_JS(double, tesserae_prefs_number, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r.t <= 2 ? r.v : r.n; });
EM_JS(int, tesserae_prefs_size, (int i), { const r = Module.tesseraePrefs.list[i][1]; return r.t >= 3 ? r.v.length : 0; });
EM_JS(void, tesserae_prefs_copy, (int i, unsigned char* to), { HEAPU8.set(Module.tesseraePrefs.list[i][1].v, to); });
EM_JS(void, tesserae_prefs_begin, (), { Module.tesseraePrefs.begin(); });
// The slice copies the bytes, so the C++ buffer has to live only until this call returns, not
// until the commit.
EM_JS(void, tesserae_prefs_put, (const char* key, int type, double number, const unsigned char* bytes, int size,
                                 double end, int grows), {
  const v = type <= 2 ? number : HEAPU8.slice(bytes, bytes + size);
  const record = type <= 2 ? { t: type, v: v } : { t: type, v: v, n: number };
  record.e = end;
  if (grows) record.g = 1;
  Module.tesseraePrefs.put(UTF8ToString(key), record);
});
// A deletion is a record of type 0 with its mark, so a tab's older tiles are refused.
EM_JS(void, tesserae_prefs_delete, (const char* key, double end), {
  Module.tesseraePrefs.put(UTF8ToString(key), { t: 0, e: end });
});
EM_JS(void, tesserae_prefs_commit, (), { Module.tesseraePrefs.commit(); });
EM_JS(int, tesserae_prefs_busy, (), { return Module.tesseraePrefs.busy() ? 1 : 0; });
// A key whose stored value is merged with ours inside the write; the merge runs here.
EM_JS(void, tesserae_prefs_merge_key, (const char* key, int prefix), {
  const prefs = Module.tesseraePrefs;
  if (prefix)
    prefs.prefixes.push(UTF8ToString(key));
  else
    prefs.merges.add(UTF8ToString(key));
  prefs.merge = prefs.merge || function(key, stored, mine) {
    // The extra byte ends the key's text; for the two values it keeps an empty one from asking
    // _malloc for zero bytes.
    const n = lengthBytesUTF8(key) + 1, k = _malloc(n), a = _malloc(stored.length + 1), b = _malloc(mine.length + 1);
    stringToUTF8(key, k, n);
    HEAPU8.set(stored, a);
    HEAPU8.set(mine, b);
    const size = _tesserae_web_prefs_merge(k, a, stored.length, b, mine.length);
    // A size of 0 is a real result, an empty value; only a negative size gives null. The bytes are
    // copied at once because the next merge overwrites lastMerged.
    const out = size >= 0 ? HEAPU8.slice(_tesserae_web_prefs_merged(), _tesserae_web_prefs_merged() + size) : null;
    _free(k);
    _free(a);
    _free(b);
    return out;
  };
});
// Returns null when nothing failed, which TakeString turns into an empty text and TakeFailedKeys
// into an empty list.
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

// Call it only for a nonzero type. An unknown type, or bits that FromBytes does not accept, gives
// nullopt, and TakeList then leaves the record out.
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
      // A float is stored as its 32-bit pattern, which a double holds exactly: 1.0f is written as
      // 1065353216 and this cast turns it back into 1.0f.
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
    const auto end = static_cast<PrefEnd>(tesserae_prefs_end(i));
    if (tesserae_prefs_type(i) == 0)
      out.push_back({std::move(key), std::nullopt, end});
    else if (auto v = ValueAt(i))
      out.push_back({std::move(key), std::move(*v), end});
  }
  return out;
}

// The instance that the page's merge call reaches, set by Open; while it is null, merge calls
// answer -1.
WebPrefs* livePrefs = nullptr;
std::string lastMerged;

}  // namespace

// merge(stored, mine) of `key`, kept for tesserae_web_prefs_merged; its size, or -1
// when the key has no merge or the merge keeps ours as it is.
extern "C" EMSCRIPTEN_KEEPALIVE int tesserae_web_prefs_merge(const char* key, const char* stored, int storedSize,
                                                             const char* mine, int mineSize) {
  const PrefMerge* merge = livePrefs && key ? livePrefs->MergeOf(key) : nullptr;
  if (!merge || storedSize < 0 || mineSize < 0) return -1;
  const std::string_view ours(mine, static_cast<size_t>(mineSize));
  lastMerged = (*merge)(std::string_view(stored, static_cast<size_t>(storedSize)), ours);
  // With "abc" as ours, a merged "abc" returns -1, while a merged "abcd" returns 4 and the page
  // then reads those 4 bytes.
  return lastMerged == ours ? -1 : static_cast<int>(lastMerged.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tesserae_web_prefs_merged() { return lastMerged.data(); }

std::unique_ptr<WebPrefs> WebPrefs::Open() {
  if (!tesserae_prefs_ready()) return nullptr;
  auto prefs = std::make_unique<WebPrefs>();
  livePrefs = prefs.get();
  return prefs;
}

WebPrefs::~WebPrefs() {
  // A later Open may already have put another instance here, and that one has to stay reachable.
  if (livePrefs == this) livePrefs = nullptr;
}

// The merge function stays on this side and the page learns only the key or prefix, enough to know
// which writes need the call back. Setting the same key again replaces its function.
void WebPrefs::SetMerge(const std::string& key, PrefMerge merge, bool prefix) {
  (prefix ? prefixMerges_ : merges_)[key] = std::move(merge);
  tesserae_prefs_merge_key(key.c_str(), prefix ? 1 : 0);
}

const PrefMerge* WebPrefs::MergeOf(const std::string& key) const {
  // An exact key wins over a prefix. Among prefixes the first in map order wins, which is the
  // shorter of two that both fit: with "a." and "a.b." set, "a.b.c" gets the merge of "a.".
  if (auto it = merges_.find(key); it != merges_.end()) return &it->second;
  for (const auto& [prefix, merge] : prefixMerges_)
    if (key.starts_with(prefix)) return &merge;
  return nullptr;
}

bool WebPrefs::ReadAll(PrefValues& out, PrefEnds& ends) {
  for (PrefChange& c : TakeList(false)) {
    // Deleted keys have an end mark but no value, so the mark is kept on its own. This has to come
    // before the next line, which moves the key away.
    if (c.end) ends[c.key] = c.end;
    if (c.value) out[std::move(c.key)] = std::move(*c.value);
  }
  return true;
}

void WebPrefs::Write(std::vector<PrefChange> changes, bool) {
  if (changes.empty()) return;
  tesserae_prefs_begin();
  for (const PrefChange& c : changes) {
    // The mark crosses as a double because that is what a JavaScript number is; integers stay
    // exact up to 2^53.
    const auto end = static_cast<double>(c.end);
    if (!c.value) {
      tesserae_prefs_delete(c.key.c_str(), end);
      continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, int>) {
            tesserae_prefs_put(c.key.c_str(), kInt, v, nullptr, 0, end, 0);
          } else if constexpr (std::is_same_v<T, float>) {
            tesserae_prefs_put(c.key.c_str(), kFloat, std::bit_cast<uint32_t>(v), nullptr, 0, end, 0);
          } else if constexpr (std::is_same_v<T, std::string>) {
            tesserae_prefs_put(c.key.c_str(), kString, 0, reinterpret_cast<const unsigned char*>(v.data()),
                               static_cast<int>(v.size()), end, c.grows ? 1 : 0);
          } else {
            // The bit count goes along as the number because ValueAt needs it, beside the bytes,
            // to rebuild the BitString.
            tesserae_prefs_put(c.key.c_str(), kBits, static_cast<double>(v.size()), v.Bytes().data(),
                               static_cast<int>(v.Bytes().size()), end, c.grows ? 1 : 0);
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
  // The false turns exceptions off: text that does not parse comes back as discarded and counts as
  // no failure, with reason left as it was.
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
