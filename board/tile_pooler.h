// Hands out tile slots from one contiguous block and takes them back. The block
// grows only to the largest picture opened so far, never with the number of times
// a picture is opened, and a slot taken back is returned to a fresh tile's state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/tile.h"
#include "engine/component.h"

namespace tesserae {

class TilePooler : public Component {
 public:
  TileTemplate tilePrefab;
  int poolAmount = 20;  // slots made when the pool starts

  // Makes room for `count` more tiles in one go, so the pointers handed out while a
  // picture is built stay valid. The block is reallocated only while no tile is out.
  void Prepare(size_t count);
  // A fresh tile; null (and logged) if the block is full and tiles are out, which
  // Prepare avoids.
  Tile* GetPooledTile();
  // Takes a tile back and returns it to a fresh tile's state. Null, foreign or
  // already freed tiles are ignored.
  void FreeTile(Tile* tile);

  size_t capacity() const { return slots_.size(); }
  size_t inUse() const { return inUse_; }
  // The block's memory, in bytes.
  size_t Bytes() const { return slots_.capacity() * (sizeof(Tile) + 1); }

 protected:
  void Start() override;

 private:
  bool Grow(size_t total);
  std::vector<Tile> slots_;
  std::vector<uint8_t> used_;
  size_t inUse_ = 0;
  size_t firstFree_ = 0;  // no free slot below this one
};

}  // namespace tesserae
