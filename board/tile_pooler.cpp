#include "board/tile_pooler.h"

#include <algorithm>

namespace tesserae {

void TilePooler::Start() {
  if (model_.count == 0) Acquire(static_cast<size_t>(std::max(poolAmount, 0)), 0);
}

TileModel& TilePooler::Acquire(size_t count, int size) {
  model_.Clear();
  model_.size = size;
  // Exactly, no growth slack: a big picture's arrays are the bulk of the board.
  auto room = [count](auto& v) {
    if (v.capacity() < count) {
      v.clear();
      v.shrink_to_fit();
      v.reserve(count);
    }
  };
  room(model_.number);
  room(model_.status);
  room(model_.numberTiles);
  return model_;
}

void TilePooler::Release() { model_.Clear(); }

}  // namespace tesserae
