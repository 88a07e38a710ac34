// The picture catalogue: a JSON document {"items": [{"itemName", "colorImageUrl",
// "grayImageUrl", "videoToUnlock"}, ...]} mapped onto records by exact key names.
// Other keys are ignored and a missing (or null) key keeps the field's default, as a
// field-by-name mapper does; a value of the wrong type, a document that does not
// parse, or one without an "items" array maps to no entries at all, with one log line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tesserae {

// One catalogue entry.
struct LItem {
  std::string itemName;
  std::string colorImageUrl;
  std::string grayImageUrl;
  bool videoToUnlock = false;

  // Longest picture name accepted from outside, in bytes; the name also makes file
  // names ("colorImage_" + name + ".png") and preference keys.
  static constexpr size_t kMaxNameBytes = 100;
  // A name that can safely be part of a file name in the data folder: not empty, not
  // "." or "..", no '/' or '\\', no control character, at most kMaxNameBytes.
  static bool IsSafeName(std::string_view name);
};

// The catalogue, in document order.
struct LItems {
  std::vector<LItem> items;

  // The entries of `json`; empty (and logged) when it cannot be mapped. Entries whose
  // name is not safe are left out, each with a log line.
  static LItems FromJson(std::string_view json);
};

}  // namespace tesserae
