// Keeps the tile model's arrays for the board. They grow only to the largest picture
// opened so far, never with the number of times a picture is opened: each opening
// refills the same memory.
#pragma once
#include <cstddef>

#include "board/tile.h"
#include "board/tile_model.h"
#include "engine/component.h"

namespace tesserae {

class TilePooler : public Component {
 public:
  TileTemplate tilePrefab;
  int poolAmount = 20;  // tiles made room for when the pool starts

  // An empty model with room for `count` tiles of a `size` × `size` picture.
  TileModel& Acquire(size_t count, int size);
  // The model's tiles are no longer in use; its memory stays.
  void Release();
  TileModel& model() { return model_; }
  const TileModel& model() const { return model_; }

  size_t capacity() const { return model_.number.capacity(); }
  size_t inUse() const { return model_.count; }
  // The model's memory, in bytes.
  size_t Bytes() const { return model_.Bytes(); }

 protected:
  void Start() override;

 private:
  TileModel model_;
};

}  // namespace tesserae
