// The catalogue document the game fetches: {"items": [{"itemName", "colorImageUrl",
// "grayImageUrl", "videoToUnlock"}, ...]}. Either written from the pictures in the
// served folder, or read from a template file in which every "{base}" stands for the
// server's own address.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "tools/catalogue-server/served_folder.h"

namespace tesserae {

class CatalogueDocument {
 public:
  static constexpr std::string_view kBasePlaceholder = "{base}";

  // Lists the folder's pictures with URLs under `base` ("http://127.0.0.1:PORT").
  // The order and lock flags come from the folder's library.json (as the picture
  // tool writes it) when there is one; otherwise every colorImage_NAME.png that has
  // its grayImage_NAME.png is listed by name, unlocked. Null (and logged) when the
  // folder has no picture pair.
  static std::optional<std::string> FromFolder(const ServedFolder& folder, std::string_view base);

  // Every "{base}" replaced by `base`.
  static std::string FillTemplate(std::string_view text, std::string_view base);
};

}  // namespace tesserae
