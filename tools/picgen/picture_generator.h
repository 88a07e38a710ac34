// Pictures drawn by code from a seed, for scenes too big to draw by hand. A
// generator writes palette letters (top row first), so its source file still owns
// the colours and the same checks apply as for a drawn picture. The same name, size
// and seed always give the same rows: the random numbers come from our own
// generator, not from the standard library's distributions, whose output differs
// between library versions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesserae {

class PictureGenerator {
 public:
  // Null for an unknown generator name.
  static std::optional<std::vector<std::string>> Generate(std::string_view generator, int size, uint64_t seed);
  // The known names, comma separated, for messages.
  static std::string Known();
};

}  // namespace tesserae
