// One stored preference: an int, a float, a string, or a string of "0"/"1" digits
// kept as bits (a picture's progress), which reads back as the same string.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/bit_string.h"

namespace tesserae {

using PrefValue = std::variant<int, float, std::string, BitString>;
using PrefValues = std::map<std::string, PrefValue, std::less<>>;

// A key set to a value, or deleted (no value).
struct PrefChange {
  std::string key;
  std::optional<PrefValue> value;
};

}  // namespace tesserae
