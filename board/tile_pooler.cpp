#include "board/tile_pooler.h"

#include <algorithm>
#include <string>

#include "engine/log.h"

namespace tesserae {

void TilePooler::Start() { Grow(static_cast<size_t>(std::max(poolAmount, 0))); }

bool TilePooler::Grow(size_t total) {
  if (total <= slots_.size()) return true;
  if (inUse_ > 0 && total > slots_.capacity()) return false;  // would move tiles that are out
  if (inUse_ == 0) slots_.reserve(total);                     // exactly, no growth slack
  slots_.resize(total);
  used_.resize(total, 0);
  return true;
}

void TilePooler::Prepare(size_t count) {
  size_t free = slots_.size() - inUse_;
  if (count <= free) return;
  if (!Grow(slots_.size() + (count - free)))
    Log::Error("Tile pool: cannot make room for " + std::to_string(count) + " tiles while " + std::to_string(inUse_) +
               " are out");
}

Tile* TilePooler::GetPooledTile() {
  while (firstFree_ < slots_.size() && used_[firstFree_]) ++firstFree_;
  if (firstFree_ == slots_.size() && !Grow(slots_.size() + 1)) {
    Log::Error("Tile pool: full while tiles are out; call Prepare first");
    return nullptr;
  }
  used_[firstFree_] = 1;
  ++inUse_;
  return &slots_[firstFree_++];
}

void TilePooler::FreeTile(Tile* tile) {
  if (!tile || slots_.empty() || tile < slots_.data() || tile >= slots_.data() + slots_.size()) return;
  size_t slot = static_cast<size_t>(tile - slots_.data());
  if (!used_[slot]) return;
  *tile = Tile{};
  used_[slot] = 0;
  --inUse_;
  firstFree_ = std::min(firstFree_, slot);
}

}  // namespace tesserae
