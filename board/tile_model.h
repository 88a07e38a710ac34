// The open picture's tiles as arrays keyed by tile index (scan order: columns from
// the left, each from the bottom). No per-tile object and no per-tile pointer: a
// tile's position comes from its index, its colour from the palette, its grey from
// the grey picture's pixel. 3 bytes a tile, plus 8 when some pixels make no tile
// (transparent or white), plus 4 for the per-number index lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/page_populate.h"
#include "engine/texture.h"

namespace tesserae {

// An allocator whose resize leaves new elements of a plain type unwritten: an open
// writes every entry, and clearing them all first was a pass over the model of its own.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    T* p = std::allocator<T>::allocate(n);
    PopulatePages(p, n * sizeof(T));
    return p;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) > 0 || !std::is_trivially_copyable_v<U>)
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using TileColumn = std::vector<T, UnclearedAllocator<T>>;

struct TileModel {
  enum Status : uint8_t { kPainted = 1, kErrored = 2 };

  int size = 0;       // picture edge, pixels
  size_t count = 0;   // tiles
  bool dense = true;  // every pixel is a tile: index == cell, so cellOf and indexOf stay empty

  TileColumn<uint16_t> number;  // by index: palette number, 1-based
  TileColumn<uint8_t> status;   // by index: Status bits
  // By index: the number of the last wrong paint, 0 none. Kept for the tiles that have
  // one only: few ever do, and an array of them was a pass of its own at every open.
  std::unordered_map<uint32_t, uint16_t> errorNumbers;
  uint16_t ErrorNumber(size_t i) const {
    if (errorNumbers.empty()) return 0;
    const auto it = errorNumbers.find(static_cast<uint32_t>(i));
    return it == errorNumbers.end() ? 0 : it->second;
  }
  void SetErrorNumber(size_t i, uint16_t n) {
    if (n == 0)
      errorNumbers.erase(static_cast<uint32_t>(i));
    else
      errorNumbers[static_cast<uint32_t>(i)] = n;
  }
  TileColumn<uint32_t> cellOf;   // by index, when !dense: x * size + y
  std::vector<int32_t> indexOf;  // by cell, when !dense: tile index or -1
  // Tiles of each number in index order: numberTiles[numberStart[k] .. numberStart[k + 1]).
  std::vector<uint32_t> numberStart;  // palette size + 2 entries (number 0 is empty)
  TileColumn<int32_t> numberTiles;

  // Where the tiles' greys are read: the grey picture, and the colour picture for a
  // pixel the grey one lacks (it is smaller), which takes the colour's own luminance.
  struct Pictures {
    std::shared_ptr<const Texture> color, gray;
  };
  void SetPictures(Pictures pictures);

  // Empties the model, keeping every array's memory for the next picture.
  void Clear();
  size_t Bytes() const;

  uint32_t Cell(size_t i) const { return dense ? static_cast<uint32_t>(i) : cellOf[i]; }
  int X(size_t i) const { return static_cast<int>(Cell(i) / static_cast<uint32_t>(size)); }
  int Y(size_t i) const { return static_cast<int>(Cell(i) % static_cast<uint32_t>(size)); }
  // The tile of pixel (x, y), or -1; no bounds check.
  int32_t IndexAt(int x, int y) const {
    size_t cell = static_cast<size_t>(x) * size + y;
    return dense ? static_cast<int32_t>(cell) : indexOf[cell];
  }
  bool Painted(size_t i) const { return status[i] & kPainted; }
  bool Errored(size_t i) const { return status[i] & kErrored; }
  // The tiles of number k, in index order (painted ones included).
  const int32_t* TilesOfBegin(int k) const { return numberTiles.data() + numberStart[static_cast<size_t>(k)]; }
  const int32_t* TilesOfEnd(int k) const { return numberTiles.data() + numberStart[static_cast<size_t>(k) + 1]; }
  bool HasNumber(int k) const { return k > 0 && static_cast<size_t>(k) + 1 < numberStart.size(); }
  // The grey picture's pixel for tile i.
  Color32 Gray(size_t i) const { return GrayAt(X(i), Y(i)); }
  Color32 GrayAt(int x, int y) const {
    if (x < grayWidth_ && y < grayHeight_) return grayPixels_[static_cast<size_t>(y) * grayWidth_ + x];
    return Luminance(colorPixels_[static_cast<size_t>(y) * colorWidth_ + x]);
  }
  // A colour pixel's luminance as a grey pixel, alpha kept.
  static Color32 Luminance(Color32 c);

 private:
  Pictures pictures_;
  const Color32* grayPixels_ = nullptr;
  const Color32* colorPixels_ = nullptr;
  int grayWidth_ = 0, grayHeight_ = 0, colorWidth_ = 0;
};

}  // namespace tesserae
