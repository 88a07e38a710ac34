// What the home screen's cards keep of their pictures: a copy of at most kMaxSide
// pixels a side, read from the picture's file without decoding it whole, and every
// card's copies together within one memory budget. A card is opened from its files,
// read whole then (LibraryItem::OpenPictures). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tesserae {

class Texture;

class CardPictures {
 public:
  // A card on the widest screens is about 500 device pixels across.
  static constexpr int kMaxSide = 512;
  // Past the budget each copy is this small: 16 KiB.
  static constexpr int kMinSide = 64;
  // With the catalogue's 1000 entries and three pictures a card at most, the cards'
  // pictures stay under this plus 48 MiB.
  static constexpr uint64_t kBudgetBytes = uint64_t{96} << 20;
  // The budget in force; a test lowers it to show what happens past it.
  static uint64_t budgetBytes;

  // The side the next copy may have: kMaxSide while a copy that large still fits in the
  // budget, halved for each time it would not, down to kMinSide.
  static int NextSide();
  // Counts `texture` against the budget for as long as it lives.
  static void Keep(const std::shared_ptr<Texture>& texture);
  // Bytes of pixels of the card copies alive now.
  static uint64_t BytesInUse();
  // A card's copy of the picture in the file at `path` (counted), or null when it
  // cannot be read (logged). `maxPixels` caps the picture's own size.
  static std::shared_ptr<Texture> Load(const std::string& path, uint64_t maxPixels);
};

}  // namespace tesserae
