/*
 * Walks the square at a picture's origin column by column, giving each paintable pixel a tile
 * entry and its colour's number; CountTiles walks the same square first, to size the lists.
 */
#include "engine/picture_scan.h"

#include <algorithm>
#include <unordered_map>

namespace tesserae {

PictureScan::PictureScan(const Texture& color) {
  size = std::min(color.width(), color.height());
  if (size <= 0) {
    size = 0;
    return;
  }
  const auto& px = color.GetPixels32();
  // Sized once: grown by doubling, a 4096² picture's two lists peaked at twice their size.
  const size_t tiles = CountTiles(color);
  pixels.reserve(tiles);
  numbers.reserve(tiles);
  std::unordered_map<uint32_t, int> numberOf;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      Color32 c = px[static_cast<size_t>(y) * color.width() + x];
      if (!IsPaintable(c)) continue;
      const uint32_t key = c.Packed();
      // A new colour takes the palette's size plus one, while a colour seen before keeps its
      // number: the third new colour gets 3, and so do its repeats.
      auto [it, added] = numberOf.try_emplace(key, static_cast<int>(colors.size()) + 1);
      if (added) colors.push_back(c);
      // Built from size, not the texture's width: in a 5 × 3 picture, x 2, y 1 is read at index 7
      // but stored as 5.
      pixels.push_back(static_cast<uint32_t>(y) * static_cast<uint32_t>(size) + static_cast<uint32_t>(x));
      numbers.push_back(it->second);
    }
}

size_t PictureScan::CountTiles(const Texture& color) {
  const int side = std::min(color.width(), color.height());
  const auto& px = color.GetPixels32();
  size_t n = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) n += IsPaintable(px[static_cast<size_t>(y) * color.width() + x]);
  return n;
}

}  // namespace tesserae
