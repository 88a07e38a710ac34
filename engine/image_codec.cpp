#include "engine/image_codec.h"

#include "engine/file_io.h"

#include <fcntl.h>
#include <spng.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/log.h"
#include "engine/page_populate.h"

namespace tesserae {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};

// Ancillary chunks (text, ICC profiles, unknown chunks) would be read, inflated and
// kept by the decoder, and their limits end the decode with an error. A picture needs
// none of them but tRNS (its alpha), so they are left out before the decoder sees the
// file. What is left is limited all the same. Image data is streamed and not counted
// (checked with a single 16 MiB IDAT).
constexpr size_t kPngChunkLimit = 8u << 20;
constexpr size_t kPngChunkCacheLimit = 32u << 20;

bool HasSignature(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

ImageResult ImageFailure(std::string reason) { return {nullptr, std::move(reason)}; }
bool IsPng(std::span<const uint8_t> bytes) { return HasSignature(bytes, kPngSignature); }
bool IsJpeg(std::span<const uint8_t> bytes) { return HasSignature(bytes, kJpegSignature); }

ImageResult TooLarge(std::string reason) { return {nullptr, std::move(reason), true}; }

std::optional<std::string> CheckDimensions(const char* format, int64_t width, int64_t height, uint64_t maxPixels) {
  const std::string claims =
      std::string(format) + " header claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0 || width > ImageCodec::kMaxDimension || height > ImageCodec::kMaxDimension) {
    return claims + " (each side must be 1 to " + std::to_string(ImageCodec::kMaxDimension) +
           "); refused before allocating pixel memory";
  }
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels) {
    return claims + ", more than the " + std::to_string(maxPixels) + " allowed; refused before allocating pixel memory";
  }
  return std::nullopt;
}

// Image files list the top row first; textures the bottom row first.
void FlipRows(std::vector<Color32>& pixels, size_t width, size_t height) {
  for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(top * width),
                     pixels.begin() + static_cast<ptrdiff_t>((top + 1) * width),
                     pixels.begin() + static_cast<ptrdiff_t>(bottom * width));
  }
}

ImageResult FromPixels(int width, int height, std::vector<Color32> pixels) {
  auto texture = Texture::FromPixels(width, height, std::move(pixels));
  if (!texture) return ImageFailure("decoded size does not match the header");
  return {std::move(texture), {}};
}

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngDeleter>;

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// The orientation tag (0x0112) of an EXIF block's TIFF data, 1 to 8; 1, as stored, when
// it has none or the data is damaged: the way a camera held on its side says how the
// picture is to be turned.
int TiffOrientation(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](size_t at) -> uint32_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
  const uint32_t ifd = u32(4);
  if (ifd > tiff.size() - 2) return 1;
  const uint32_t entries = u16(ifd);
  for (uint32_t e = 0; e < entries; ++e) {
    const size_t at = ifd + 2 + size_t{e} * 12;
    if (at + 12 > tiff.size()) return 1;
    if (u16(at) == 0x0112 && u16(at + 2) == 3) {
      const uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

// A JPEG's EXIF orientation, from its APP1 "Exif" segment.
int JpegOrientation(std::span<const uint8_t> bytes) {
  for (size_t pos = 2; pos + 4 <= bytes.size() && bytes[pos] == 0xFF;) {
    const uint8_t marker = bytes[pos + 1];
    if (marker == 0xDA || marker == 0xD9) return 1;
    const size_t length = size_t{bytes[pos + 2]} << 8 | bytes[pos + 3];
    if (length < 2 || length > bytes.size() - pos - 2) return 1;
    const std::span<const uint8_t> body = bytes.subspan(pos + 4, length - 2);
    if (marker == 0xE1 && body.size() >= 14 && std::memcmp(body.data(), "Exif\0\0", 6) == 0)
      return TiffOrientation(body.subspan(6));
    pos += 2 + length;
  }
  return 1;
}

// A PNG's EXIF orientation, from its eXIf chunk (TIFF data with no "Exif" prefix). The
// chunk is ancillary, so it is read here, before such chunks are left out.
int PngOrientation(std::span<const uint8_t> bytes) {
  constexpr size_t kChunkOverhead = 12;
  for (size_t pos = sizeof kPngSignature; bytes.size() >= pos + kChunkOverhead;) {
    const uint64_t length = ReadBigEndian32(bytes.data() + pos);
    if (length > bytes.size() - pos - kChunkOverhead) return 1;
    if (std::memcmp(bytes.data() + pos + 4, "eXIf", 4) == 0)
      return TiffOrientation(bytes.subspan(pos + 8, static_cast<size_t>(length)));
    if (std::memcmp(bytes.data() + pos + 4, "IEND", 4) == 0) return 1;
    pos += kChunkOverhead + static_cast<size_t>(length);
  }
  return 1;
}

// The picture turned as its EXIF orientation says (rows bottom first, as textures are).
void Orient(std::vector<Color32>& pixels, int& width, int& height, int orientation) {
  if (orientation <= 1 || orientation > 8) return;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const bool turned = orientation >= 5;  // a quarter turn swaps the sides
  const size_t ow = turned ? h : w, oh = turned ? w : h;
  std::vector<Color32> out(pixels.size());
  for (size_t dy = 0; dy < oh; ++dy)
    for (size_t dx = 0; dx < ow; ++dx) {
      size_t sx = dx, sy = dy;  // from the top-left, in the stored picture
      switch (orientation) {
        case 2:
          sx = w - 1 - dx;
          break;
        case 3:
          sx = w - 1 - dx, sy = h - 1 - dy;
          break;
        case 4:
          sy = h - 1 - dy;
          break;
        case 5:
          sx = dy, sy = dx;
          break;
        case 6:
          sx = dy, sy = h - 1 - dx;
          break;
        case 7:
          sx = w - 1 - dy, sy = h - 1 - dx;
          break;
        case 8:
          sx = w - 1 - dy, sy = dx;
          break;
      }
      out[(oh - 1 - dy) * ow + dx] = pixels[(h - 1 - sy) * w + sx];
    }
  pixels.swap(out);
  width = static_cast<int>(ow);
  height = static_cast<int>(oh);
}

// The file without its ancillary chunks but tRNS, or nothing when it has none to drop.
// A chunk running past the end stops the walk: the rest goes as it is, for the
// decoder to refuse.
std::optional<std::vector<uint8_t>> WithoutAncillaryChunks(std::span<const uint8_t> bytes) {
  constexpr size_t kChunkOverhead = 12;  // length, type, checksum
  auto ancillary = [](const uint8_t* type) { return (type[0] & 0x20) != 0 && std::memcmp(type, "tRNS", 4) != 0; };
  bool any = false;
  for (size_t pos = sizeof kPngSignature; bytes.size() - pos >= kChunkOverhead;) {
    const uint64_t length = ReadBigEndian32(bytes.data() + pos);
    if (length > bytes.size() - pos - kChunkOverhead) break;
    if (ancillary(bytes.data() + pos + 4)) {
      any = true;
      break;
    }
    pos += kChunkOverhead + length;
  }
  if (!any) return std::nullopt;
  std::vector<uint8_t> kept(bytes.begin(), bytes.begin() + sizeof kPngSignature);
  kept.reserve(bytes.size());
  size_t pos = sizeof kPngSignature;
  while (bytes.size() - pos >= kChunkOverhead) {
    const uint64_t length = ReadBigEndian32(bytes.data() + pos);
    if (length > bytes.size() - pos - kChunkOverhead) break;
    const size_t end = pos + kChunkOverhead + static_cast<size_t>(length);
    if (!ancillary(bytes.data() + pos + 4)) kept.insert(kept.end(), bytes.begin() + pos, bytes.begin() + end);
    pos = end;
  }
  kept.insert(kept.end(), bytes.begin() + pos, bytes.end());
  return kept;
}

// The block of pixels each pixel of a picture's reduced copy stands for: the smallest
// whole number that brings the longer side within `maxSide` (1 when no copy is asked).
size_t ReductionFactor(size_t width, size_t height, int maxSide) {
  if (maxSide <= 0) return 1;
  const size_t side = std::max(width, height), limit = static_cast<size_t>(maxSide);
  return (side + limit - 1) / limit;
}

// Averages blocks of factor x factor pixels of a picture fed one row at a time, top row
// first, so a reduced copy never needs the whole picture in memory. Colour is weighted
// by alpha: transparent pixels' colour does not bleed into their neighbours.
class BlockReducer {
 public:
  BlockReducer(size_t width, size_t height, size_t factor)
      : width_(width),
        height_(height),
        factor_(factor),
        outWidth_((width + factor - 1) / factor),
        outHeight_((height + factor - 1) / factor),
        sums_(outWidth_ * kSums) {
    out_.reserve(outWidth_ * outHeight_);
  }
  void AddRow(const Color32* row) {
    for (size_t ox = 0, x = 0; ox < outWidth_; ++ox) {
      // A block's share of one row fits 32 bits; the plain sums are for a block with no
      // alpha at all.
      uint32_t r = 0, g = 0, b = 0, a = 0, plainR = 0, plainG = 0, plainB = 0;
      for (const size_t end = std::min(width_, x + factor_); x < end; ++x) {
        const Color32 c = row[x];
        r += uint32_t{c.r} * c.a, g += uint32_t{c.g} * c.a, b += uint32_t{c.b} * c.a, a += c.a;
        plainR += c.r, plainG += c.g, plainB += c.b;
      }
      uint64_t* s = &sums_[ox * kSums];
      s[0] += r, s[1] += g, s[2] += b, s[3] += a, s[4] += plainR, s[5] += plainG, s[6] += plainB;
    }
    if (++row_ % factor_ != 0 && row_ != height_) return;
    const uint64_t rows = row_ - (row_ - 1) / factor_ * factor_;
    for (size_t ox = 0; ox < outWidth_; ++ox) {
      uint64_t* s = &sums_[ox * kSums];
      const uint64_t count = rows * (std::min(width_, (ox + 1) * factor_) - ox * factor_);
      auto byte = [](uint64_t v) { return static_cast<uint8_t>(v); };
      out_.push_back(s[3] > 0 ? Color32{byte(s[0] / s[3]), byte(s[1] / s[3]), byte(s[2] / s[3]), byte(s[3] / count)}
                              : Color32{byte(s[4] / count), byte(s[5] / count), byte(s[6] / count), 0});
      std::fill(s, s + kSums, 0);
    }
  }
  int width() const { return static_cast<int>(outWidth_); }
  int height() const { return static_cast<int>(outHeight_); }
  // Top row first.
  std::vector<Color32> Take() { return std::move(out_); }

 private:
  static constexpr size_t kSums = 7;
  size_t width_, height_, factor_, outWidth_, outHeight_, row_ = 0;
  std::vector<uint64_t> sums_;
  std::vector<Color32> out_;
};

// Pixels in texture order (bottom row first) reduced by `factor`, in the same order.
void Reduce(std::vector<Color32>& pixels, int& width, int& height, size_t factor) {
  if (factor <= 1) return;
  const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  BlockReducer reducer(w, h, factor);
  for (size_t y = h; y-- > 0;) reducer.AddRow(pixels.data() + y * w);
  width = reducer.width(), height = reducer.height();
  pixels = reducer.Take();
  FlipRows(pixels, static_cast<size_t>(width), static_cast<size_t>(height));
}

// A PNG decoded a number of rows at a time, each row straight into its place bottom
// first (no second pass to flip them) or through the reduction, so a copy never needs
// the whole picture in memory. An interlaced file's rows come in passes: it is decoded
// whole at the first call, then reduced. The bytes must outlive it.
class PngRows {
 public:
  PngRows(std::span<const uint8_t> original, uint64_t maxPixels, int maxSide) : original_(original) {
    Begin(maxPixels, maxSide);
  }
  bool done() const { return done_; }
  size_t width() const { return width_; }
  // Up to `rows` more rows; done() once the picture is whole or has failed.
  void Decode(size_t rows);
  ImageResult Take() { return std::move(result_); }

 private:
  void Begin(uint64_t maxPixels, int maxSide);
  void Finish(ImageResult result) {
    result_ = std::move(result);
    done_ = true;
  }
  // The pixels are whole, `width` x `height` in texture order.
  void Done(int width, int height) {
    Orient(pixels_, width, height, PngOrientation(original_));
    Finish(FromPixels(width, height, std::move(pixels_)));
  }

  std::span<const uint8_t> original_;
  std::optional<std::vector<uint8_t>> stripped_;
  SpngContext ctx_;
  size_t width_ = 0, height_ = 0, factor_ = 1, decodedSize_ = 0;
  bool interlaced_ = false, done_ = false;
  std::vector<Color32> pixels_, row_;
  std::optional<BlockReducer> reducer_;
  ImageResult result_;
};

void PngRows::Begin(uint64_t maxPixels, int maxSide) {
  if (IsPng(original_)) stripped_ = WithoutAncillaryChunks(original_);
  const std::span<const uint8_t> bytes = stripped_ ? std::span<const uint8_t>(*stripped_) : original_;
  if (bytes.empty()) return Finish(ImageFailure("no data"));
  if (!IsPng(bytes)) return Finish(ImageFailure("not a PNG file"));
  // Header first: nothing image-sized is allocated until the size is known to be sane.
  // The raw fields are read before libspng sees them, so every refusal says the same
  // thing, even for sizes it rejects for reasons of its own (such as overflow).
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    if (auto refused =
            CheckDimensions("PNG", ReadBigEndian32(bytes.data() + 16), ReadBigEndian32(bytes.data() + 20), maxPixels)) {
      return Finish(TooLarge(*refused));
    }
  }
  // The zlib stream's own checksum goes unchecked: the chunks' CRCs, which are, cover
  // the same bytes, and it was a tenth of a big picture's decode.
  ctx_.reset(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!ctx_) return Finish(ImageFailure("out of memory"));
  spng_set_image_limits(ctx_.get(), ImageCodec::kMaxDimension, ImageCodec::kMaxDimension);
  spng_set_chunk_limits(ctx_.get(), kPngChunkLimit, kPngChunkCacheLimit);
  if (int err = spng_set_png_buffer(ctx_.get(), bytes.data(), bytes.size())) {
    return Finish(ImageFailure(std::string("PNG: ") + spng_strerror(err)));
  }

  spng_ihdr ihdr{};
  if (int err = spng_get_ihdr(ctx_.get(), &ihdr))
    return Finish(ImageFailure(std::string("PNG header: ") + spng_strerror(err)));
  if (auto refused = CheckDimensions("PNG", ihdr.width, ihdr.height, maxPixels)) return Finish(TooLarge(*refused));
  width_ = static_cast<size_t>(ihdr.width);
  height_ = static_cast<size_t>(ihdr.height);
  if (int err = spng_decoded_image_size(ctx_.get(), SPNG_FMT_RGBA8, &decodedSize_)) {
    return Finish(ImageFailure(std::string("PNG header: ") + spng_strerror(err)));
  }
  if (decodedSize_ != width_ * height_ * sizeof(Color32)) return Finish(ImageFailure("PNG: unexpected decoded size"));
  factor_ = ReductionFactor(width_, height_, maxSide);
  interlaced_ = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  if (interlaced_) return;
  // RGBA8 expands palette, grey and 16-bit data; TRNS turns the tRNS chunk into alpha.
  if (int err = spng_decode_image(ctx_.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
    return Finish(ImageFailure(std::string("PNG data: ") + spng_strerror(err)));
  if (factor_ > 1) {
    row_.resize(width_);
    reducer_.emplace(width_, height_, factor_);
  } else {
    ReservePopulated(pixels_, width_ * height_);
    pixels_.resize(width_ * height_);
  }
}

void PngRows::Decode(size_t rows) {
  if (done_) return;
  int width = static_cast<int>(width_), height = static_cast<int>(height_);
  if (interlaced_) {
    ReservePopulated(pixels_, width_ * height_);
    pixels_.resize(width_ * height_);
    if (int err = spng_decode_image(ctx_.get(), pixels_.data(), decodedSize_, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
      return Finish(ImageFailure(std::string("PNG data: ") + spng_strerror(err)));
    }
    FlipRows(pixels_, width_, height_);
    Reduce(pixels_, width, height, factor_);
    return Done(width, height);
  }
  const size_t rowBytes = width_ * sizeof(Color32);
  spng_row_info info{};
  for (size_t n = 0; n < rows; ++n) {
    int err = spng_get_row_info(ctx_.get(), &info);
    if (err == 0 && info.row_num >= height_) err = SPNG_EOVERFLOW;
    if (err == 0) {
      Color32* into = reducer_ ? row_.data() : pixels_.data() + (height_ - 1 - info.row_num) * width_;
      err = spng_decode_row(ctx_.get(), into, rowBytes);
      if (reducer_ && (err == 0 || err == SPNG_EOI)) reducer_->AddRow(row_.data());
    }
    if (err == 0) continue;
    if (err != SPNG_EOI) return Finish(ImageFailure(std::string("PNG data: ") + spng_strerror(err)));
    if (reducer_) {
      width = reducer_->width(), height = reducer_->height();
      pixels_ = reducer_->Take();
      FlipRows(pixels_, static_cast<size_t>(width), static_cast<size_t>(height));
    }
    return Done(width, height);
  }
}

ImageResult DecodePngQuietly(std::span<const uint8_t> original, uint64_t maxPixels, int maxSide = 0) {
  PngRows png(original, maxPixels, maxSide);
  png.Decode(SIZE_MAX);
  return png.Take();
}

// Whether a JPEG carries Adobe's APP14 segment, which marks CMYK stored inverted. The
// segments before the image data are walked; the marker comes early when it is there.
bool HasAdobeMarker(std::span<const uint8_t> bytes) {
  for (size_t pos = 2; pos + 4 <= bytes.size() && bytes[pos] == 0xFF;) {
    const uint8_t marker = bytes[pos + 1];
    if (marker == 0xDA || marker == 0xD9) return false;  // image data, or the end
    const size_t length = size_t{bytes[pos + 2]} << 8 | bytes[pos + 3];
    if (length < 2 || length > bytes.size() - pos - 2) return false;
    if (marker == 0xEE && length >= 7 && std::memcmp(bytes.data() + pos + 4, "Adobe", 5) == 0) return true;
    pos += 2 + length;
  }
  return false;
}

ImageResult DecodeJpegQuietly(std::span<const uint8_t> bytes, uint64_t maxPixels, int maxSide = 0) {
  if (bytes.empty()) return ImageFailure("no data");
  if (!IsJpeg(bytes)) return ImageFailure("not a JPEG file");
  TjHandle handle(tjInitDecompress());
  if (!handle) return ImageFailure(std::string("JPEG: ") + tjGetErrorStr2(nullptr));

  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling, &colorspace) != 0) {
    return ImageFailure(std::string("JPEG header: ") + tjGetErrorStr2(handle.get()));
  }
  if (auto refused = CheckDimensions("JPEG", width, height, maxPixels)) return TooLarge(*refused);
  // A reduced copy is decoded at 1/2, 1/4 or 1/8 scale where that still leaves enough,
  // which the decoder does for a fraction of the work and memory.
  const size_t factor = ReductionFactor(static_cast<size_t>(width), static_cast<size_t>(height), maxSide);
  const int scale = factor >= 8 ? 8 : factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
  width = TJSCALED(width, (tjscalingfactor{1, scale}));
  height = TJSCALED(height, (tjscalingfactor{1, scale}));

  std::vector<Color32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // BOTTOMUP writes the rows in texture order. A warning (such as a cut-off file) is a
  // failure: a half-grey picture must not be cached as if it were whole. LIMITSCANS
  // stops progressive files built to take forever.
  const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
  // CMYK (and YCCK) files decode only to CMYK; four bytes a pixel too, converted in place.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(pixels.data()), width, 0,
                    height, cmyk ? TJPF_CMYK : TJPF_RGBA, flags) != 0) {
    return ImageFailure(std::string("JPEG data: ") + tjGetErrorStr2(handle.get()));
  }
  if (cmyk) {
    // Files with Adobe's marker (nearly all CMYK JPEGs) store the inks inverted.
    const bool inverted = HasAdobeMarker(bytes);
    for (Color32& p : pixels) {
      int c = p.r, m = p.g, y = p.b, k = p.a;
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      p = Color32{static_cast<uint8_t>(c * k / 255), static_cast<uint8_t>(m * k / 255),
                  static_cast<uint8_t>(y * k / 255), 255};
    }
  }
  Reduce(pixels, width, height, ReductionFactor(static_cast<size_t>(width), static_cast<size_t>(height), maxSide));
  Orient(pixels, width, height, JpegOrientation(bytes));
  return FromPixels(width, height, std::move(pixels));
}

ImageResult DecodeImageQuietly(std::span<const uint8_t> bytes, uint64_t maxPixels, int maxSide = 0) {
  if (bytes.empty()) return ImageFailure("no data");
  if (IsPng(bytes)) return DecodePngQuietly(bytes, maxPixels, maxSide);
  if (IsJpeg(bytes)) return DecodeJpegQuietly(bytes, maxPixels, maxSide);
  return ImageFailure("not a PNG or JPEG file");
}

// An image within the limits can still need more than this process may allocate;
// that is a refusal like any other, not a crash.
ImageResult OutOfMemory() { return TooLarge("not enough memory for the decoded image"); }

template <typename Decoder>
ImageResult Guarded(Decoder decode) {
  try {
    return decode();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return OutOfMemory();
}

// At most 256 colours (alpha included) and each pixel's place among them, found in an
// open-addressed table: pixel art and puzzles fit, and their PNG is then a byte a
// pixel, a quarter of the data to deflate.
class PngPalette {
 public:
  // False once the picture has more colours than a palette holds.
  bool Add(const Color32* pixels, size_t count) {
    for (const Color32* p = pixels; p != pixels + count; ++p) {
      const uint32_t k = p->Packed();
      if (any_ && k == last_) continue;
      any_ = true, last_ = k;
      if (Find(k) >= 0) continue;
      if (colours.size() == 256) return false;
      Insert(k, static_cast<uint8_t>(colours.size()));
      colours.push_back(*p);
    }
    return true;
  }
  uint8_t IndexOf(Color32 c) const { return static_cast<uint8_t>(Find(c.Packed())); }
  std::vector<Color32> colours;

 private:
  static constexpr size_t kSlots = 1024;
  static size_t Slot(uint32_t k) { return (k * 2654435761u) >> 22; }
  int Find(uint32_t k) const {
    for (size_t i = Slot(k);; i = (i + 1) % kSlots) {
      if (!used_[i]) return -1;
      if (keys_[i] == k) return values_[i];
    }
  }
  void Insert(uint32_t k, uint8_t v) {
    size_t i = Slot(k);
    while (used_[i]) i = (i + 1) % kSlots;
    used_[i] = 1, keys_[i] = k, values_[i] = v;
  }
  std::array<uint32_t, kSlots> keys_{};
  std::array<uint8_t, kSlots> values_{};
  std::array<uint8_t, kSlots> used_{};
  bool any_ = false;
  uint32_t last_ = 0;
};

std::vector<uint8_t> EncodePngQuietly(const Texture& texture, std::string& error) {
  PngEncoder encoder(texture);
  while (encoder.Next()) {
  }
  error = encoder.error();
  return encoder.Take();
}

// A picture's copy for the disk needs a buffer as large as its PNG; running out is a
// failed save, not a crash.
std::vector<uint8_t> EncodePngGuarded(const Texture& texture, std::string& error) {
  try {
    return EncodePngQuietly(texture, error);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  error = "not enough memory to encode the image";
  return {};
}

ImageResult Logged(ImageResult result) {
  if (!result) Log::Error("Couldn't decode image: " + result.error);
  return result;
}

}  // namespace

struct PngEncoder::State {
  SpngContext ctx;
  PngPalette palette;
  std::vector<uint8_t> row;
};

PngEncoder::PngEncoder(const Texture& texture) : texture_(texture), state_(std::make_unique<State>()) {
  if (texture.empty()) Fail("the texture is empty");
}

PngEncoder::~PngEncoder() = default;

void PngEncoder::Fail(std::string reason) {
  error_ = std::move(reason);
  state_.reset();
  phase_ = Phase::Done;
}

size_t PngEncoder::RowsAStep() const {
  return std::max<size_t>(1, kPixelsAStep / static_cast<size_t>(std::max(1, texture_.width())));
}

float PngEncoder::progress() const {
  const float rows = static_cast<float>(std::max(1, texture_.height()));
  // The palette's pass is quick beside the deflating: a tenth of the bar.
  switch (phase_) {
    case Phase::Palette:
      return 0.1f * static_cast<float>(next_) / rows;
    case Phase::Rows:
      return 0.1f + 0.9f * static_cast<float>(next_) / rows;
    case Phase::Done:
      return 1;
  }
  return 0;
}

bool PngEncoder::Next() {
  if (phase_ == Phase::Done) return false;
  const auto width = static_cast<size_t>(texture_.width());
  const auto height = static_cast<size_t>(texture_.height());
  const Color32* pixels = texture_.GetPixels32().data();
  State& s = *state_;
  if (phase_ == Phase::Palette) {
    const size_t end = std::min(height, next_ + RowsAStep());
    if (!s.palette.Add(pixels + next_ * width, (end - next_) * width)) {
      indexed_ = false;
      next_ = height;
    } else {
      next_ = end;
    }
    if (next_ < height) return true;
    Start();
    return phase_ != Phase::Done;
  }
  // Row by row, top row first, so no flipped copy of the whole image is made.
  int err = 0;
  for (const size_t end = std::min(height, next_ + RowsAStep()); next_ < end && err == 0; ++next_) {
    const Color32* line = pixels + (height - 1 - next_) * width;
    if (indexed_) {
      for (size_t x = 0; x < width; ++x) s.row[x] = s.palette.IndexOf(line[x]);
      err = spng_encode_row(s.ctx.get(), s.row.data(), width);
    } else {
      err = spng_encode_row(s.ctx.get(), line, width * sizeof(Color32));
    }
  }
  if (err == 0 && next_ < height) return true;
  if (err != SPNG_EOI) {
    Fail(err ? spng_strerror(err) : "the encoder wanted more rows");
    return false;
  }
  size_t size = 0;
  void* buffer = spng_get_png_buffer(s.ctx.get(), &size, &err);
  if (!buffer) {
    Fail(spng_strerror(err));
    return false;
  }
  const auto* begin = static_cast<const uint8_t*>(buffer);
  try {
    bytes_.assign(begin, begin + size);
  } catch (...) {
    std::free(buffer);
    throw;
  }
  std::free(buffer);  // spng hands the buffer over; it was made with the default allocator
  state_.reset();
  phase_ = Phase::Done;
  return false;
}

void PngEncoder::Start() {
  State& s = *state_;
  s.ctx.reset(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!s.ctx) return Fail("out of memory");
  spng_set_option(s.ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(texture_.width());
  ihdr.height = static_cast<uint32_t>(texture_.height());
  ihdr.bit_depth = 8;
  ihdr.color_type = indexed_ ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int err = spng_set_ihdr(s.ctx.get(), &ihdr)) return Fail(spng_strerror(err));
  if (indexed_) {
    spng_plte plte{};
    spng_trns trns{};
    plte.n_entries = static_cast<uint32_t>(s.palette.colours.size());
    bool opaque = true;
    for (size_t i = 0; i < s.palette.colours.size(); ++i) {
      const Color32 c = s.palette.colours[i];
      plte.entries[i] = {c.r, c.g, c.b, 255};
      trns.type3_alpha[i] = c.a;
      if (c.a != 255) opaque = false, trns.n_type3_entries = static_cast<uint32_t>(i) + 1;
    }
    if (int err = spng_set_plte(s.ctx.get(), &plte)) return Fail(spng_strerror(err));
    if (!opaque)
      if (int err = spng_set_trns(s.ctx.get(), &trns)) return Fail(spng_strerror(err));
    s.row.resize(static_cast<size_t>(texture_.width()));
  }
  if (int err =
          spng_encode_image(s.ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
    return Fail(spng_strerror(err));
  phase_ = Phase::Rows;
  next_ = 0;
}

std::vector<uint8_t> PngEncoder::Take() { return std::move(bytes_); }

struct ThumbnailDecoder::State {
  std::string path;
  std::optional<std::vector<uint8_t>> read;
  std::span<const uint8_t> bytes;
  int maxSide;
  uint64_t maxPixels;
  bool begun = false, done = false;
  std::unique_ptr<PngRows> png;
  ImageResult result;

  void Step() {
    if (!begun) {
      begun = true;
      if (!path.empty()) {
        std::string error;
        read = FileIo::ReadAll(path, ImageCodec::kMaxFileBytes, error);
        if (!read) {
          Log::Error("Couldn't read image: " + path + ": " + error);
          return End(ImageFailure(error), false);
        }
        bytes = *read;
      }
      // Anything but a PNG is decoded in one go.
      if (!IsPng(bytes)) return End(DecodeImageQuietly(bytes, maxPixels, maxSide));
      png = std::make_unique<PngRows>(bytes, maxPixels, maxSide);
    } else {
      png->Decode(std::max<size_t>(1, kPixelsAStep / std::max<size_t>(png->width(), 1)));
    }
    if (png->done()) End(png->Take());
  }
  void End(ImageResult image, bool log = true) {
    result = std::move(image);
    done = true;
    png.reset();
    read.reset();
    if (!result && log) Log::Error("Couldn't decode image: " + (path.empty() ? "" : path + ": ") + result.error);
  }
};

ThumbnailDecoder::ThumbnailDecoder(std::string path, int maxSide, uint64_t maxPixels)
    : state_(std::make_unique<State>()) {
  state_->path = std::move(path);
  state_->maxSide = std::max(maxSide, 1);
  state_->maxPixels = maxPixels;
}

ThumbnailDecoder::ThumbnailDecoder(std::span<const uint8_t> bytes, int maxSide, uint64_t maxPixels)
    : state_(std::make_unique<State>()) {
  state_->bytes = bytes;
  state_->maxSide = std::max(maxSide, 1);
  state_->maxPixels = maxPixels;
}

ThumbnailDecoder::~ThumbnailDecoder() = default;

bool ThumbnailDecoder::Next() {
  State& s = *state_;
  if (s.done) return false;
  try {
    s.Step();
  } catch (const std::bad_alloc&) {
    s.End(OutOfMemory());
  } catch (const std::length_error&) {
    s.End(OutOfMemory());
  }
  return !s.done;
}

ImageResult ThumbnailDecoder::Take() { return std::move(state_->result); }

ImageResult ImageCodec::DecodePng(std::span<const uint8_t> bytes, uint64_t maxPixels) {
  return Logged(Guarded([&] { return DecodePngQuietly(bytes, maxPixels); }));
}

ImageResult ImageCodec::DecodeJpeg(std::span<const uint8_t> bytes, uint64_t maxPixels) {
  return Logged(Guarded([&] { return DecodeJpegQuietly(bytes, maxPixels); }));
}

ImageResult ImageCodec::Decode(std::span<const uint8_t> bytes, uint64_t maxPixels) {
  return Logged(Guarded([&] { return DecodeImageQuietly(bytes, maxPixels); }));
}

ImageResult ImageCodec::DecodeThumbnail(std::span<const uint8_t> bytes, int maxSide, uint64_t maxPixels) {
  return Logged(Guarded([&] { return DecodeImageQuietly(bytes, maxPixels, std::max(maxSide, 1)); }));
}

ImageResult ImageCodec::Decode(std::string_view bytes, uint64_t maxPixels) {
  return Decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), maxPixels);
}

bool ImageCodec::IsPng(std::span<const uint8_t> bytes) { return tesserae::IsPng(bytes); }

uint64_t ImageCodec::PngPixels(std::span<const uint8_t> bytes) {
  if (bytes.size() < 24 || !tesserae::IsPng(bytes) || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return 0;
  return uint64_t{ReadBigEndian32(bytes.data() + 16)} * ReadBigEndian32(bytes.data() + 20);
}

uint64_t ImageCodec::PngPixels(const std::string& path) {
  std::array<uint8_t, 24> head{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return 0;
  return PngPixels(head);
}

std::vector<uint8_t> ImageCodec::EncodePng(const Texture& texture) {
  std::string error;
  std::vector<uint8_t> bytes = EncodePngGuarded(texture, error);
  if (bytes.empty()) Log::Error("Couldn't encode image: " + error);
  return bytes;
}

ImageResult ImageCodec::LoadFile(const std::string& path, uint64_t maxPixels) {
  return LoadReduced(path, maxPixels, 0);
}

ImageResult ImageCodec::LoadThumbnail(const std::string& path, int maxSide, uint64_t maxPixels) {
  return LoadReduced(path, maxPixels, std::max(maxSide, 1));
}

ImageResult ImageCodec::LoadReduced(const std::string& path, uint64_t maxPixels, int maxSide) {
  std::string error;
  std::optional<std::vector<uint8_t>> bytes;
  try {
    bytes = FileIo::ReadAll(path, kMaxFileBytes, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the file";
  }
  if (!bytes) {
    Log::Error("Couldn't read image: " + path + ": " + error);
    return ImageFailure(error);
  }
  ImageResult result = Guarded([&] { return DecodeImageQuietly(*bytes, maxPixels, maxSide); });
  if (!result) Log::Error("Couldn't decode image: " + path + ": " + result.error);
  return result;
}

bool ImageCodec::SavePng(const std::string& path, const Texture& texture) {
  auto fail = [&](const std::string& reason) {
    Log::Error("Couldn't save image: " + path + ": " + reason);
    return false;
  };
  if (path.empty()) return fail("empty path");
  std::string encodeError;
  const std::vector<uint8_t> bytes = EncodePngGuarded(texture, encodeError);
  if (bytes.empty()) return fail(encodeError);

  std::string error;
  if (!FileIo::WriteAtomically(path, bytes, error)) return fail(error);
  return true;
}

}  // namespace tesserae
