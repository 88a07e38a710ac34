#include "engine/legacy_prefs.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>

#include "engine/pref_text.h"

namespace tesserae {

namespace {

using Json = nlohmann::json;
constexpr size_t npos = std::string_view::npos;
constexpr int kFileVersion = 1;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t SkipSpace(std::string_view s, size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

// The end of the string token that opens at s[i] (a '"'), or npos.
size_t StringEnd(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return npos;
}

// The end of the value that starts at s[i], found without recursion, and how deeply
// it nests; npos when it does not end. Its text is checked only when it is parsed.
size_t ValueEnd(std::string_view s, size_t i, int& depth) {
  depth = 0;
  if (i >= s.size()) return npos;
  if (s[i] == '"') return StringEnd(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && !IsSpace(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    return i;
  }
  std::string open;  // the brackets still open, so "[}" is caught here
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      i = StringEnd(s, i);
      if (i == npos) return npos;
      --i;
    } else if (c == '{' || c == '[') {
      open += c;
      depth = std::max(depth, static_cast<int>(open.size()));
    } else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return npos;
      open.pop_back();
      if (open.empty()) return i + 1;
    }
  }
  return npos;
}

// A whole small document, or null; any exception of the parser is a refusal.
Json ParseSmall(std::string_view text) {
  try {
    return Json::parse(text, nullptr, /*allow_exceptions=*/false);
  } catch (const std::exception&) {
    return Json(Json::value_t::discarded);
  }
}

// Walks the members of the object that opens at s[i], calling member(key, valueStart,
// valueEnd, depth) for each; the end of the object, or npos when it is malformed.
template <class Member>
size_t WalkObject(std::string_view s, size_t i, Member&& member) {
  if (i >= s.size() || s[i] != '{') return npos;
  i = SkipSpace(s, i + 1);
  if (i < s.size() && s[i] == '}') return i + 1;
  while (i < s.size()) {
    if (s[i] != '"') return npos;
    const size_t keyEnd = StringEnd(s, i);
    if (keyEnd == npos) return npos;
    const Json key = ParseSmall(s.substr(i, keyEnd - i));
    if (!key.is_string()) return npos;
    i = SkipSpace(s, keyEnd);
    if (i >= s.size() || s[i] != ':') return npos;
    i = SkipSpace(s, i + 1);
    int depth = 0;
    const size_t end = ValueEnd(s, i, depth);
    if (end == npos || end == i) return npos;
    member(key.get_ref<const std::string&>(), i, end, depth);
    i = SkipSpace(s, end);
    if (i < s.size() && s[i] == '}') return i + 1;
    if (i >= s.size() || s[i] != ',') return npos;
    i = SkipSpace(s, i + 1);
  }
  return npos;
}

// Null when the entry was read into `value`, else why not.
const char* ParseEntry(const Json& entry, PrefValue& value) {
  if (!entry.is_object() || !entry.contains("t") || !entry["t"].is_string()) return "no type";
  const std::string& type = entry["t"].get_ref<const std::string&>();
  auto v = entry.find("v");
  if (type == "i") {
    if (v == entry.end() || !v->is_number_integer()) return "not an integer";
    if (v->is_number_unsigned() ? v->get<std::uint64_t>() > std::numeric_limits<int>::max()
                                : (v->get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                   v->get<std::int64_t>() > std::numeric_limits<int>::max()))
      return "integer out of range";
    value = static_cast<int>(v->get<std::int64_t>());
  } else if (type == "f") {
    float f = 0;
    if (v == entry.end() || !v->is_string() || !pref_text::TextToFloat(v->get<std::string>(), f)) return "not a float";
    value = f;
  } else if (type == "s") {
    if (v != entry.end() && v->is_string()) {
      value = v->get<std::string>();
    } else if (auto b = entry.find("b64"); b != entry.end() && b->is_string()) {
      std::string bytes;
      if (!pref_text::Base64Decode(b->get<std::string>(), bytes)) return "bad base64";
      value = std::move(bytes);
    } else {
      return "not a string";
    }
  } else {
    return "unknown type";
  }
  return nullptr;
}

}  // namespace

LegacyPrefs LegacyPrefs::Parse(std::string_view text) {
  LegacyPrefs out;
  bool versionSeen = false, versionGood = false;
  int valuesObjects = 0;
  std::map<std::string, std::string_view, std::less<>> rawOf;
  auto entry = [&](const std::string& key, size_t from, size_t to, int depth) {
    const std::string_view raw = text.substr(from, to - from);
    if (auto earlier = rawOf.find(key); earlier != rawOf.end()) {
      // JSON leaves a repeated name to the reader: the later entry wins, as it did
      // before, and the earlier one is kept aside rather than dropped unseen.
      out.warnings.push_back("preference \"" + pref_text::ShortKey(key) + "\" appears more than once; the last kept");
      if (out.values.erase(key)) out.rejected.push_back({key, std::string(earlier->second), "repeated"});
    }
    rawOf[key] = raw;
    PrefValue value;
    const char* problem = nullptr;
    if (depth > kMaxEntryDepth) {
      problem = "nested too deep";
    } else {
      const Json parsed = ParseSmall(raw);
      problem = parsed.is_discarded() ? "not JSON" : ParseEntry(parsed, value);
    }
    if (problem)
      out.rejected.push_back({key, std::string(raw), problem});
    else
      out.values[key] = std::move(value);
  };
  size_t i = SkipSpace(text, 0);
  const size_t end = WalkObject(text, i, [&](const std::string& name, size_t from, size_t to, int) {
    if (name == "version") {
      const Json v = ParseSmall(text.substr(from, to - from));
      versionGood = !versionSeen && v.is_number_integer() && v.get<std::int64_t>() == kFileVersion;
      versionSeen = true;
    } else if (name == "values") {
      if (text[from] != '{' || WalkObject(text, from, entry) == npos) {
        valuesObjects = -1000;  // not an object of entries
        return;
      }
      ++valuesObjects;
    }
  });
  if (end == npos || SkipSpace(text, end) != text.size()) {
    out = {};
    out.error = "not JSON";
  } else if (!versionGood) {
    out = {};
    out.error = "no \"version\": " + std::to_string(kFileVersion);
  } else if (valuesObjects <= 0) {
    out = {};
    out.error = "no \"values\" object";
  } else if (valuesObjects > 1) {
    out.warnings.push_back("\"values\" appears " + std::to_string(valuesObjects) + " times; their entries read as one");
  }
  return out;
}

std::string LegacyPrefs::RejectedFile(const std::vector<Rejected>& rejected) {
  // The entries' own text, unparsed: some would not survive a parse (that is why
  // they are here).
  std::string out = "{\"version\":1,\"values\":{";
  bool first = true;
  for (const Rejected& r : rejected) {
    if (!first) out += ',';
    first = false;
    out += Json(pref_text::ToValidUtf8(r.key)).dump();
    out += ':';
    out += r.entry;
  }
  out += "}}\n";
  return out;
}

}  // namespace tesserae
