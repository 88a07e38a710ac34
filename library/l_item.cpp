/*
 * Judges picture names and turns a catalogue document into records. FromJson works in two passes:
 * the first maps the elements into a temporary vector and gives up with an empty result at the
 * first wrong type, the second moves the entries across without those RefusalReason objects to. A
 * type error therefore costs the whole catalogue, a bad name just its own entry. RefusalReason and
 * FilePictureName both build on IsSafeName.
 */
#include "library/l_item.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "engine/log.h"
#include "engine/outside_json.h"

namespace tesserae {

namespace {

// A quoted, printable form of a name for log lines: control bytes as \xNN, cut short.
std::string Printable(std::string_view name) {
  // Counts bytes of the name, not of the output: 40 control bytes come out as 160 characters.
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (size_t i = 0; i < name.size() && i < kShown; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) {
      static const char* kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (name.size() > kShown) out += "...";
  return out + "\"";
}

// Reads one optional string or bool member; false when it is there with another type.
template <class T>
bool ReadMember(const nlohmann::json& object, const char* key, T& into) {
  // Missing and null both count as success and leave `into` untouched, so the record's default
  // stays. The type is tested before get, which would throw on a mismatch.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
  } else {
    if (!it->is_string()) return false;
  }
  into = it->get<T>();
  return true;
}

}  // namespace

bool LItem::IsSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return false;
  for (char ch : name) {
    // Where char is signed, a UTF-8 byte of 0x80 or more is negative and would fall under the 0x20
    // test; the cast keeps accented names usable.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

const char* LItem::RefusalReason(std::string_view name) {
  if (!IsSafeName(name)) return "the name cannot be a file name";
  if (name.find('|') != std::string_view::npos) return "the name contains \"|\", which separates the works lists";
  auto startsWith = [name](std::string_view prefix) {
    // The length test comes first because std::equal reads as many characters of the name as the
    // prefix has.
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  if (startsWith("colorimage_") || startsWith("grayimage_")) return "the name is that of another picture's cache file";
  if (startsWith(kFilePrefix)) return "the name is one the pictures opened from files use";
  // The length test lets a bare "c" through, since all_of is true for an empty range. "c12" and
  // "C7" are refused, "c12a" is taken.
  if (name.size() > 1 && (name[0] == 'c' || name[0] == 'C') &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "the name is one the created pictures use";
  return nullptr;
}

std::string LItem::FilePictureName(std::string_view stem, const char*& reason) {
  // The prefix counts towards kMaxNameBytes, so a stem may have at most 95 bytes. The empty stem
  // needs its own test, as "file_" alone would pass IsSafeName. `reason` is written on every call,
  // null on success.
  std::string name = kFilePrefix + std::string(stem);
  // The prefix keeps it off the cache files' and created pictures' names; the rest of
  // a catalogue name's checks hold.
  reason = !IsSafeName(name) || stem.empty()          ? "the name cannot be a file name"
           : name.find('|') != std::string_view::npos ? "the name contains \"|\", which separates the works lists"
                                                      : nullptr;
  return reason ? std::string() : name;
}

LItems LItems::FromJson(std::string_view json) {
  LItems out;
  OutsideJson::Result parsed = OutsideJson::Parse(json, kMaxDocumentBytes);
  if (!parsed.value) {
    Log::Warning("Catalogue: the document is " + parsed.error + "; no entries");
    return out;
  }
  const nlohmann::json& doc = *parsed.value;
  if (!doc.is_object()) {
    Log::Warning("Catalogue: the document is not a JSON object; no entries");
    return out;
  }
  auto items = doc.find("items");
  if (items == doc.end() || items->is_null()) {
    Log::Warning("Catalogue: the document has no \"items\"; no entries");
    return out;
  }
  if (!items->is_array()) {
    Log::Warning("Catalogue: \"items\" is not an array; no entries");
    return out;
  }
  // Counted before names are judged, so entries that would be skipped later still use up the
  // limit; exactly kMaxEntries passes.
  if (items->size() > kMaxEntries) {
    Log::Warning("Catalogue: the document has " + std::to_string(items->size()) + " items, more than the " +
                 std::to_string(kMaxEntries) + " kept; no entries");
    return out;
  }
  std::vector<LItem> mapped;
  mapped.reserve(items->size());
  for (size_t i = 0; i < items->size(); ++i) {
    const nlohmann::json& element = (*items)[i];
    LItem item;
    const char* bad = nullptr;
    // The chain stops at the first fault, and `bad` names it for the log. An object without
    // "itemName" passes here with an empty name and is skipped in the second pass.
    if (!element.is_object())
      bad = "the entry";
    else if (!ReadMember(element, "itemName", item.itemName))
      bad = "\"itemName\"";
    else if (!ReadMember(element, "colorImageUrl", item.colorImageUrl))
      bad = "\"colorImageUrl\"";
    else if (!ReadMember(element, "grayImageUrl", item.grayImageUrl))
      bad = "\"grayImageUrl\"";
    else if (!ReadMember(element, "videoToUnlock", item.videoToUnlock))
      bad = "\"videoToUnlock\"";
    if (bad) {
      Log::Warning("Catalogue: " + std::string(bad) + " of item " + std::to_string(i) +
                   " has the wrong type; no entries");
      return out;
    }
    mapped.push_back(std::move(item));
  }
  for (LItem& item : mapped) {
    if (const char* reason = LItem::RefusalReason(item.itemName)) {
      Log::Warning("Catalogue: skipped the item " + Printable(item.itemName) + ": " + reason);
      continue;
    }
    out.items.push_back(std::move(item));
  }
  return out;
}

}  // namespace tesserae
