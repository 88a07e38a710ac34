// PNG and JPEG in (turned upright by their EXIF orientation), PNG out, for Texture. Files store the top row first;
// textures store the bottom row first, so every decode and encode flips rows. Never throws: bad input gives a result
// with an error and one log line
// ("Couldn't decode image: ..."). Safe to call from the HTTP worker thread.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/texture.h"

namespace tesserae {

// A decoded texture (RGBA8, Bilinear filtering), or null and the reason.
struct ImageResult {
  std::shared_ptr<Texture> texture;
  std::string error;
  // Refused for its size alone (over a limit, or more memory than could be had).
  bool tooLarge = false;
  explicit operator bool() const { return texture != nullptr; }
};

// A PNG made a piece at a time, for work beside the frames: each Next does about
// kPixelsAStep pixels' worth (the palette's pass, then the rows, deflated as they go),
// about a millisecond; the file is the one ImageCodec::EncodePng makes. The texture
// must outlive the encoder and not change while it works. Out of memory throws
// std::bad_alloc from Next.
class PngEncoder {
 public:
  static constexpr size_t kPixelsAStep = size_t{1} << 16;

  explicit PngEncoder(const Texture& texture);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // True while more remains.
  bool Next();
  float progress() const;  // 0 to 1
  // The file once Next has returned false; empty when encoding failed (error says why).
  std::vector<uint8_t> Take();
  const std::string& error() const { return error_; }

 private:
  struct State;
  enum class Phase { Palette, Rows, Done };
  void Start();
  void Fail(std::string reason);
  size_t RowsAStep() const;

  const Texture& texture_;
  std::unique_ptr<State> state_;
  Phase phase_ = Phase::Palette;
  size_t next_ = 0;  // the next row: from the bottom in the palette's pass, from the top after
  bool indexed_ = true;
  std::vector<uint8_t> bytes_;
  std::string error_;
};

class ImageCodec {
 public:
  // A header claiming a wider or taller image than this (or an empty one) is refused
  // before any pixel memory is allocated: 8192² RGBA8 is already 256 MiB.
  static constexpr int kMaxDimension = 8192;
  // Files larger than this are not read at all.
  static constexpr uint64_t kMaxFileBytes = 512ull << 20;

  static constexpr uint64_t kNoPixelLimit = uint64_t{kMaxDimension} * kMaxDimension;

  // `maxPixels` caps width x height, checked from the header like the side limit; an
  // allocation that fails while decoding is a refusal too (tooLarge), never a throw.
  static ImageResult DecodePng(std::span<const uint8_t> bytes, uint64_t maxPixels = kNoPixelLimit);
  static ImageResult DecodeJpeg(std::span<const uint8_t> bytes, uint64_t maxPixels = kNoPixelLimit);
  // PNG or JPEG, told apart by their leading signature bytes.
  static ImageResult Decode(std::span<const uint8_t> bytes, uint64_t maxPixels = kNoPixelLimit);
  static ImageResult Decode(std::string_view bytes, uint64_t maxPixels = kNoPixelLimit);
  // A copy at most `maxSide` pixels on its longer side, each pixel the average of a
  // whole block of the picture's (the picture itself when it fits). A PNG's rows are
  // streamed through, a JPEG decoded at a reduced scale, so the whole picture is never
  // in memory (except for an interlaced PNG). The limits apply to the picture's size.
  static ImageResult DecodeThumbnail(std::span<const uint8_t> bytes, int maxSide, uint64_t maxPixels = kNoPixelLimit);

  // Whether `bytes` start as a PNG file does.
  static bool IsPng(std::span<const uint8_t> bytes);
  // The pixels (width x height) a PNG's header claims, from its first bytes alone; 0 for
  // anything else, a JPEG included (its size lies past its other segments).
  static uint64_t PngPixels(std::span<const uint8_t> bytes);
  // The same for the file at `path`, of which only the header is read.
  static uint64_t PngPixels(const std::string& path);

  // 8-bit RGBA PNG; empty on failure (an empty texture has no PNG form).
  static std::vector<uint8_t> EncodePng(const Texture& texture);

  static ImageResult LoadFile(const std::string& path, uint64_t maxPixels = kNoPixelLimit);
  static ImageResult LoadThumbnail(const std::string& path, int maxSide, uint64_t maxPixels = kNoPixelLimit);
  // Writes a temporary file beside `path`, syncs it and renames it over `path`, so an
  // existing file is either fully replaced or left as it was.
  static bool SavePng(const std::string& path, const Texture& texture);

 private:
  static ImageResult LoadReduced(const std::string& path, uint64_t maxPixels, int maxSide);
};

// DecodeThumbnail's copy made a piece at a time, for work sliced over frames: each Next
// decodes about kPixelsAStep of the picture's pixels (a PNG's rows; a JPEG, an
// interlaced PNG or a file's reading in one step). Logs and refuses as LoadThumbnail
// and DecodeThumbnail do; never throws.
class ThumbnailDecoder {
 public:
  static constexpr size_t kPixelsAStep = size_t{1} << 16;

  // The file at `path`, read at the first step.
  ThumbnailDecoder(std::string path, int maxSide, uint64_t maxPixels = ImageCodec::kNoPixelLimit);
  // `bytes`, which must outlive the decoder.
  ThumbnailDecoder(std::span<const uint8_t> bytes, int maxSide, uint64_t maxPixels = ImageCodec::kNoPixelLimit);
  ~ThumbnailDecoder();
  ThumbnailDecoder(const ThumbnailDecoder&) = delete;
  ThumbnailDecoder& operator=(const ThumbnailDecoder&) = delete;

  // True while more remains.
  bool Next();
  // The copy (or the refusal) once Next has returned false.
  ImageResult Take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tesserae
