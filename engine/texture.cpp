/*
 * Keeps an image as one array of Color32 pixels, row after row, and records what changes in it.
 * Creation checks the size first, so a refused size never reaches the pixel array. The writing
 * methods then take a fresh version number and widen a dirty rectangle, either to the whole
 * texture or just around the pixels touched. Whoever holds a texture can compare versions to
 * notice a change and read the rectangle to see where it lies.
 */
#include "engine/texture.h"

#include <atomic>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/page_populate.h"

namespace tesserae {

static_assert(sizeof(Color32) == 4, "pixels are handed to codecs and renderers as packed RGBA bytes");

// One counter serves all textures, so two changes never share a number, even in different
// textures. Relaxed order is enough because the number only has to be unique; it publishes no
// other data.
uint64_t Texture::NextVersion() {
  // Atomic because images are decoded on the HTTP worker thread too.
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Negative sides count as 0. A side of 0 or one above kMaxSize returns before any member is set,
// so 0 x 5 does not keep its height of 5.
Texture::Texture(int width, int height, Color32 fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width > kMaxSize || height > kMaxSize) {
    Log::Error("Texture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels refused: the limit is " + std::to_string(kMaxSize) + " a side");
    return;
  }
  if (width == 0 || height == 0) return;
  width_ = width;
  height_ = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  ReservePopulated(pixels_, count);
  pixels_.assign(count, fill);
}

// Never null: a refused size gives a texture without pixels, where FromPixels returns null.
std::shared_ptr<Texture> Texture::Create(int width, int height, Color32 fill) {
  return std::make_shared<Texture>(width, height, fill);
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<Color32> pixels) {
  const bool sizeOk = width >= 0 && height >= 0 && width <= kMaxSize && height <= kMaxSize;
  // The range test comes first, so a negative side is never cast to size_t.
  if (!sizeOk || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    Log::Error("Texture of " + std::to_string(width) + " x " + std::to_string(height) + " refused: got " +
               std::to_string(pixels.size()) + " pixels");
    return nullptr;
  }
  auto texture = std::make_shared<Texture>();
  if (pixels.empty()) return texture;
  texture->width_ = width;
  texture->height_ = height;
  texture->pixels_ = std::move(pixels);
  return texture;
}

Texture::Texture(const Texture& other)
    : filterMode(other.filterMode), width_(other.width_), height_(other.height_), pixels_(other.pixels_) {}

// The source's sizes go to 0 along with its pixels, and its new version tells its users that the
// content has gone.
Texture::Texture(Texture&& other) noexcept
    : filterMode(other.filterMode),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {
  other.pixels_.clear();
  other.Touch();
}

Texture& Texture::operator=(const Texture& other) {
  if (this != &other) {
    filterMode = other.filterMode;
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    Touch();
  }
  return *this;
}

Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    filterMode = other.filterMode;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    other.pixels_.clear();
    other.Touch();
    Touch();
  }
  return *this;
}

// Call it after the sizes are set, since the dirty rectangle is taken from them.
void Texture::Touch() {
  version_ = NextVersion();
  dirty_ = {0, 0, width_, height_};
}

void Texture::TouchPixel(int x, int y) {
  version_ = NextVersion();
  if (dirty_.empty()) {
    dirty_ = {x, y, 1, 1};
    return;
  }
  // The smallest rectangle holding both: dirty {2, 3, 1, 1} and pixel (5, 1) give {2, 1, 4, 3}.
  const int x0 = std::min(dirty_.x, x), y0 = std::min(dirty_.y, y);
  const int x1 = std::max(dirty_.x + dirty_.width, x + 1), y1 = std::max(dirty_.y + dirty_.height, y + 1);
  dirty_ = {x0, y0, x1 - x0, y1 - y0};
}

// Discards the old pixels. Unlike the constructor, it cuts an oversized side down to kMaxSize
// without logging.
void Texture::Reshape(int width, int height, Color32 fill) {
  width = std::clamp(width, 0, kMaxSize);
  height = std::clamp(height, 0, kMaxSize);
  width_ = width;
  height_ = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  ReservePopulated(pixels_, count);
  pixels_.assign(count, fill);
  Touch();
}

Color32* Texture::MutablePixelsIn(Region r) {
  // Sizes are clipped before the origin because they need the original one: x = -2, width = 5
  // leaves width 3 at x = 0.
  r.width = std::min(r.x + r.width, width_) - std::max(r.x, 0);
  r.height = std::min(r.y + r.height, height_) - std::max(r.y, 0);
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  if (!r.empty()) {
    version_ = NextVersion();
    if (dirty_.empty()) {
      dirty_ = r;
    } else {
      const int x0 = std::min(dirty_.x, r.x), y0 = std::min(dirty_.y, r.y);
      const int x1 = std::max(dirty_.x + dirty_.width, r.x + r.width);
      const int y1 = std::max(dirty_.y + dirty_.height, r.y + r.height);
      dirty_ = {x0, y0, x1 - x0, y1 - y0};
    }
  }
  // Points to the texture's first pixel, not the region's, so index it with y * width + x. Only
  // writes inside the region passed in are recorded as dirty.
  return pixels_.data();
}

Color32 Texture::GetPixel32(int x, int y) const {
  // Must precede the clamps, whose upper bound would be -1 for an empty texture.
  if (pixels_.empty()) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Texture::SetPixel32(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = color;
  TouchPixel(x, y);
}

bool Texture::SetPixels32(std::vector<Color32> pixels) {
  if (pixels.size() != pixels_.size()) {
    Log::Error("SetPixels32 got " + std::to_string(pixels.size()) + " pixels for a " + std::to_string(width_) + " x " +
               std::to_string(height_) + " texture; ignored");
    return false;
  }
  pixels_ = std::move(pixels);
  Touch();
  return true;
}

void Texture::Fill(Color32 color) {
  std::fill(pixels_.begin(), pixels_.end(), color);
  Touch();
}

Texture Texture::ResizeNearest(int newWidth, int newHeight) const {
  Texture result(newWidth, newHeight);
  result.filterMode = filterMode;
  // An empty source leaves the result in its default fill, as there is nothing to sample.
  if (pixels_.empty() || result.pixels_.empty()) return result;
  // Integer maths: exact floor for every size up to kMaxSize, no float rounding at
  // the boundaries. Columns are looked up once, not once a pixel.
  std::vector<size_t> sourceColumn(static_cast<size_t>(result.width_));
  for (int x = 0; x < result.width_; ++x) {
    // Shrinking 4 columns to 2 reads columns 0 and 2; growing 2 to 4 reads 0, 0, 1, 1.
    sourceColumn[static_cast<size_t>(x)] = static_cast<size_t>(int64_t{x} * width_ / result.width_);
  }
  Color32* out = result.pixels_.data();
  for (int y = 0; y < result.height_; ++y) {
    const auto sourceRow = static_cast<size_t>(int64_t{y} * height_ / result.height_);
    const Color32* in = pixels_.data() + sourceRow * static_cast<size_t>(width_);
    for (size_t column : sourceColumn) *out++ = in[column];
  }
  return result;
}

}  // namespace tesserae
