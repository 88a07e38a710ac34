/*
 * Empties the tile model, attaches the pictures its greys are read from and adds up its memory.
 */
#include "board/tile_model.h"

#include <utility>

namespace tesserae {

void TileModel::Clear() {
  size = 0;
  count = 0;
  dense = true;
  number.clear();
  status.clear();
  errorNumbers.clear();
  // Lets go of the shared textures and nulls the cached pixel pointers with them.
  SetPictures({});
  cellOf.clear();
  indexOf.clear();
  numberStart.clear();
  numberTiles.clear();
}

// The cached raw pointers rely on pictures_ keeping both textures alive, so they are replaced
// together. Without a grey picture its width is 0, which sends every GrayAt() to the colour
// picture.
void TileModel::SetPictures(Pictures pictures) {
  pictures_ = std::move(pictures);
  const Texture* g = pictures_.gray.get();
  const Texture* c = pictures_.color.get();
  grayPixels_ = g ? g->GetPixels32().data() : nullptr;
  grayWidth_ = g ? g->width() : 0;
  grayHeight_ = g ? g->height() : 0;
  colorPixels_ = c ? c->GetPixels32().data() : nullptr;
  colorWidth_ = c ? c->width() : 0;
}

Color32 TileModel::Luminance(Color32 c) {
  const Color f = c.ToColor();
  const float l = f.Brightness();
  return Color32::From({l, l, l, f.a});
}

// Counts capacity, not size, so memory kept after Clear() shows. The map's share is an estimate:
// two pointers of overhead an entry, one a bucket.
size_t TileModel::Bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  const size_t errors = errorNumbers.size() * (sizeof(std::pair<uint32_t, uint16_t>) + 2 * sizeof(void*)) +
                        errorNumbers.bucket_count() * sizeof(void*);
  return bytes(number) + bytes(status) + errors + bytes(cellOf) + bytes(indexOf) + bytes(numberStart) +
         bytes(numberTiles);
}

}  // namespace tesserae
