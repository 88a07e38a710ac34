// The picture catalogue: a JSON document {"items": [{"itemName", "colorImageUrl",
// "grayImageUrl", "videoToUnlock"}, ...]} mapped onto records by exact key names.
// Other keys are ignored and a missing (or null) key keeps the field's default, as a
// field-by-name mapper does; a value of the wrong type, a document that does not
// parse, one without an "items" array, or one past the size caps maps to no entries at
// all, with one log line.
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
  // Why a catalogue entry of this name is left out, or null when it is taken: besides
  // an unsafe name, one whose files or list entries would be another picture's. The
  // cache keeps "colorImage_" + name and "grayImage_" + name next to each snapshot
  // name + ".png", so a name with either prefix (in any case: some file systems fold
  // it) would write over another picture's cache; created pictures are named "c" and
  // digits; the works lists separate names with '|'.
  static const char* RefusalReason(std::string_view name);
  // What a picture opened from a file (--picture) is named: its own name space, apart
  // from built-in, catalogue and created pictures, so it never shares their progress,
  // snapshot or recording.
  static constexpr const char* kFilePrefix = "file_";
  // The name of the picture in the file whose name without its extension is `stem`
  // (kFilePrefix + stem); empty, with `reason` set, when it cannot be a picture's name.
  static std::string FilePictureName(std::string_view stem, const char*& reason);
};

// The catalogue, in document order.
struct LItems {
  std::vector<LItem> items;

  // The document is kept in the preference file and rewritten at every save, so its
  // size is capped: a longer document, or one with more entries, is refused whole.
  static constexpr size_t kMaxDocumentBytes = size_t{256} << 10;
  static constexpr size_t kMaxEntries = 1000;

  // The entries of `json`; empty (and logged) when it cannot be mapped. Entries with a
  // RefusalReason are left out, each with a log line.
  static LItems FromJson(std::string_view json);
};

}  // namespace tesserae
