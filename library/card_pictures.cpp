#include "library/card_pictures.h"

#include <algorithm>
#include <vector>

#include "engine/image_codec.h"
#include "engine/texture.h"

namespace tesserae {

namespace {

struct Kept {
  std::weak_ptr<Texture> texture;
  uint64_t bytes;
};

// Copies die with their cards; the list is pruned whenever it is read.
std::vector<Kept>& KeptCopies() {
  static std::vector<Kept> kept;
  return kept;
}

uint64_t BytesOf(int side) { return uint64_t(side) * uint64_t(side) * 4; }

}  // namespace

uint64_t CardPictures::budgetBytes = CardPictures::kBudgetBytes;

uint64_t CardPictures::BytesInUse() {
  std::vector<Kept>& kept = KeptCopies();
  std::erase_if(kept, [](const Kept& k) { return k.texture.expired(); });
  uint64_t total = 0;
  for (const Kept& k : kept) total += k.bytes;
  return total;
}

int CardPictures::NextSide() {
  const uint64_t used = BytesInUse();
  int side = kMaxSide;
  while (side > kMinSide && used + BytesOf(side) > budgetBytes) side /= 2;
  return side;
}

void CardPictures::Keep(const std::shared_ptr<Texture>& texture) {
  if (!texture) return;
  KeptCopies().push_back({texture, uint64_t(texture->width()) * uint64_t(texture->height()) * 4});
}

std::shared_ptr<Texture> CardPictures::Load(const std::string& path, uint64_t maxPixels) {
  ImageResult image = ImageCodec::LoadThumbnail(path, NextSide(), maxPixels);
  if (!image) return nullptr;
  Keep(image.texture);
  return image.texture;
}

}  // namespace tesserae
