// Names for the cases of parameterised suites, so a failure reads
// "Suite/Name.Test/Picture8_Zoom0_15" rather than a dump of the case's bytes. A name
// may hold letters, digits and '_' only.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace tesserae::testing {

// Letters and digits kept, every other run of characters one '_', none at either end;
// "Empty" for text that keeps nothing.
inline std::string NamePart(std::string_view text) {
  std::string out;
  bool gap = false;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      if (gap && !out.empty()) out += '_';
      out += static_cast<char>(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return out.empty() ? "Empty" : out;
}

// 0.15 -> "0_15", -1 -> "Minus1".
inline std::string NamePart(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", value < 0 ? -value : value);
  return (value < 0 ? "Minus" : "") + NamePart(buf);
}

}  // namespace tesserae::testing
