// Parsing of JSON documents that come from outside the game (configuration, catalogue,
// remote values, a served file): bounded in size and nesting before the library sees
// them, and never an exception. The library's own messages quote the text, which may
// hold a secret, so a refusal says only what was wrong and where.
#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tesserae {

class OutsideJson {
 public:
  // Deeper than any document of ours by far; shallow enough that code walking a value
  // recursively (copy, dump) stays well inside the stack.
  static constexpr int kMaxDepth = 64;

  struct Result {
    std::optional<nlohmann::json> value;        // empty when refused
    std::string error;                          // why, without quoting the text
    size_t errorByte = std::string_view::npos;  // where a syntax error is, if known
  };

  // Parses `text`, refusing it when larger than `maxBytes`, nested deeper than
  // `maxDepth`, not JSON, or holding a number beyond the double range.
  static Result Parse(std::string_view text, size_t maxBytes, int maxDepth = kMaxDepth);

  // The deepest nesting of arrays and objects in `text`, counted without parsing;
  // stops counting once past `limit`.
  static int NestingDepth(std::string_view text, int limit);
};

}  // namespace tesserae
