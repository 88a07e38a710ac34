/*
 * Checks a text's size, then its bracket depth, and only then hands it to the JSON library,
 * turning each library exception and a failed allocation into an error string in the Result.
 */
#include "engine/outside_json.h"

#include <new>

namespace tesserae {

int OutsideJson::NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    // Brackets inside a string do not nest, and the escape flag keeps an escaped quote from ending
    // the string early.
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // With a limit of 64 the 65th open bracket returns 65 at once, leaving the rest unread.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

OutsideJson::Result OutsideJson::Parse(std::string_view text, size_t maxBytes, int maxDepth) {
  Result r;
  if (text.size() > maxBytes) {
    r.error = "larger than " + std::to_string(maxBytes) + " bytes";
    return r;
  }
  if (NestingDepth(text, maxDepth) > maxDepth) {
    r.error = "nested more than " + std::to_string(maxDepth) + " levels deep";
    return r;
  }
  try {
    r.value = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    r.error = "not valid JSON";
    // The library counts bytes from 1, so its byte 5 becomes offset 4.
    r.errorByte = e.byte > 0 ? e.byte - 1 : 0;
  } catch (const nlohmann::json::out_of_range&) {
    r.error = "holds a number beyond the range of a double";
  } catch (const nlohmann::json::exception&) {
    // The base class of the two above, so it has to be caught after them.
    r.error = "not valid JSON";
  } catch (const std::bad_alloc&) {
    r.error = "too large to hold in memory";
  }
  return r;
}

}  // namespace tesserae
