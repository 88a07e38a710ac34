// Reads prefs.json, the file the store was kept in before it became a database:
//   {"version": 1, "values": {KEY: {"t": "i"|"f"|"s", "v": VALUE} or {"t": "s", "b64": TEXT}}}
// The document is walked without recursion, and each entry is parsed on its own, so a
// bad entry (nested without end, a number past the double range, an unknown type)
// costs only itself. Never throws.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/pref_value.h"

namespace tesserae {

struct LegacyPrefs {
  struct Rejected {
    std::string key;
    std::string entry;  // the entry's text as it was in the file
    std::string reason;
  };
  PrefValues values;
  std::vector<Rejected> rejected;
  std::vector<std::string> warnings;
  std::string error;  // set when the file is not a store at all; nothing is read then

  // Files past this are not ours; reading one would only hurt.
  static constexpr size_t kMaxFileBytes = size_t{256} << 20;
  // Deeper than any entry the store ever wrote.
  static constexpr int kMaxEntryDepth = 8;

  static LegacyPrefs Parse(std::string_view text);
  // The same, from the file's rejected entries: {"version":1,"values":{...}}, for a
  // copy a player can mend and merge back by hand.
  static std::string RejectedFile(const std::vector<Rejected>& rejected);
};

}  // namespace tesserae
