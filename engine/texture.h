// A readable RGBA8 image in memory. Pixel (x, y) has y up: row 0 is the bottom row,
// and GetPixels32() lists the bottom row first. Shared as std::shared_ptr<Texture>;
// the renderer uploads a copy and re-uploads whenever version() changes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math.h"

namespace tesserae {

// Point keeps pixel art crisp when enlarged; Bilinear smooths photos.
enum class FilterMode { Point, Bilinear };

class Texture {
 public:
  // Largest side a texture may have; a bigger request makes an empty texture and logs.
  static constexpr int kMaxSize = 16384;

  Texture() = default;  // 0 × 0
  // Every pixel starts as `fill` (transparent black by default). Negative sizes count as 0.
  Texture(int width, int height, Color32 fill = {});
  static std::shared_ptr<Texture> Create(int width, int height, Color32 fill = {});
  // Adopts `pixels` (bottom row first) without copying; null, and logged, unless there
  // are exactly width × height of them and both sides are 0 to kMaxSize.
  static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<Color32> pixels);

  // Copies and moves take a fresh version, so a version never names two different states.
  Texture(const Texture& other);
  Texture(Texture&& other) noexcept;
  Texture& operator=(const Texture& other);
  Texture& operator=(Texture&& other) noexcept;
  ~Texture() = default;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  // Unique across all textures in the process; changes on every write, never on reads.
  uint64_t version() const { return version_; }

  // How the renderer samples it when scaled; not part of the pixels, so not versioned.
  FilterMode filterMode = FilterMode::Bilinear;

  // Out-of-range reads clamp to the nearest edge pixel (transparent black when empty);
  // out-of-range writes are ignored.
  Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
  void SetPixel(int x, int y, Color color) { SetPixel32(x, y, Color32::From(color)); }
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 color);

  // Bottom row first, width × height entries.
  const std::vector<Color32>& GetPixels32() const { return pixels_; }
  // Takes exactly width × height pixels, bottom row first; any other count is logged
  // and leaves the texture unchanged (returns false).
  bool SetPixels32(std::vector<Color32> pixels);
  void Fill(Color32 color);

  // Bulk writing: the pixels, bottom row first, for a loop of the caller's own; the
  // whole texture counts as changed.
  std::vector<Color32>& MutablePixels() {
    Touch();
    return pixels_;
  }
  // A new size with every pixel `fill`, keeping the pixel memory when it is big enough.
  void Reshape(int width, int height, Color32 fill = {});

  // What changed since the last MarkClean, for a renderer that keeps a copy: when its
  // copy is at cleanVersion(), only dirtyRegion() needs sending. Single-pixel writes
  // grow the region; any other write makes it the whole texture.
  struct Region {
    int x = 0, y = 0, width = 0, height = 0;  // pixels, y up
    bool empty() const { return width <= 0 || height <= 0; }
  };
  uint64_t cleanVersion() const { return cleanVersion_; }
  Region dirtyRegion() const { return dirty_; }
  // The renderer's copy is now current.
  void MarkClean() const {
    cleanVersion_ = version_;
    dirty_ = {};
  }
  // Bulk writing inside `region` only: the pixels, bottom row first, for a loop of the
  // caller's own that writes nothing outside it; only the region counts as changed.
  Color32* MutablePixelsIn(Region region);

  // Nearest-neighbour copy at the new size: target (x, y) takes source
  // (floor(x × width / newWidth), floor(y × height / newHeight)). Keeps filterMode.
  // An empty source gives transparent pixels.
  Texture ResizeNearest(int newWidth, int newHeight) const;

 private:
  void Touch();  // the whole texture changed
  void TouchPixel(int x, int y);

  int width_ = 0;
  int height_ = 0;
  std::vector<Color32> pixels_;
  uint64_t version_ = NextVersion();
  mutable uint64_t cleanVersion_ = 0;
  mutable Region dirty_;

  static uint64_t NextVersion();
};

}  // namespace tesserae
