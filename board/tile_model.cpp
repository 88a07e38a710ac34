#include "board/tile_model.h"

namespace tesserae {

void TileModel::Clear() {
  size = 0;
  count = 0;
  dense = true;
  number.clear();
  status.clear();
  errorNumber.clear();
  gray.clear();
  cellOf.clear();
  indexOf.clear();
  numberStart.clear();
  numberTiles.clear();
}

size_t TileModel::Bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return bytes(number) + bytes(status) + bytes(errorNumber) + bytes(gray) + bytes(cellOf) + bytes(indexOf) +
         bytes(numberStart) + bytes(numberTiles);
}

}  // namespace tesserae
