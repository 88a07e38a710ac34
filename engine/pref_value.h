// One stored preference: an int, a float, a string, or a string of "0"/"1" digits
// kept as bits (a picture's progress), which reads back as the same string.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/bit_string.h"

namespace tesserae {

using PrefValue = std::variant<int, float, std::string, BitString>;
using PrefValues = std::map<std::string, PrefValue, std::less<>>;

// The mark a deletion leaves on its key (nonzero), so a game can tell whether the key was
// deleted since it read it. 0: the key was never deleted as far as the store knows.
using PrefEnd = uint64_t;
using PrefEnds = std::map<std::string, PrefEnd, std::less<>>;

// A key set to a value, or deleted (no value).
struct PrefChange {
  std::string key;
  std::optional<PrefValue> value;
  // The key's last deletion: the one this change makes, or the one the value was read
  // after (other writers' values: the one their row carries).
  PrefEnd end = 0;
  // A set of painted tiles (PrefStore::SetBits): united with another writer's value of
  // the same length, and refused when the key was deleted since `end`.
  bool grows = false;
};

// The tiles of a set of painted tiles, kept as bits or as "0"/"1" digits; null for
// any other value.
inline std::optional<BitString> DigitBits(const PrefValue& value) {
  if (const auto* bits = std::get_if<BitString>(&value)) return *bits;
  if (const auto* digits = std::get_if<std::string>(&value)) return BitString::FromDigits(*digits);
  return std::nullopt;
}

// `mine` with the tiles of `theirs` added, kept as `mine` is; null when `theirs` adds
// none, or the two are not sets of one length.
inline std::optional<PrefValue> UnitedSet(const PrefValue& theirs, const PrefValue& mine) {
  auto a = DigitBits(mine);
  auto b = DigitBits(theirs);
  if (!a || !b || a->size() != b->size()) return std::nullopt;
  bool adds = false;
  for (size_t w = 0; w < a->WordCount() && !adds; ++w) adds = (b->Word(w) & ~a->Word(w)) != 0;
  if (!adds) return std::nullopt;
  a->UniteWith(*b);
  if (std::holds_alternative<std::string>(mine)) return PrefValue(a->ToDigits());
  return PrefValue(std::move(*a));
}

}  // namespace tesserae
