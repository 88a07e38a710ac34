/*
 * Checks decoding, encoding, thumbnails and file loading of PNG and JPEG pictures against pixels
 * known beforehand. Helpers build the input with libspng, TurboJPEG or byte by byte, so a mistake
 * that the codec's own reading and writing share still shows. Expected pixels are in texture
 * order, where row 0 is the bottom one, while files hold their top row first; many tests turn on
 * that flip. Bad input must give a false result with an error text, and several tests count the
 * log lines too, so the captured log is cleared before a test and again inside some loops. The
 * file tests work in a folder that their fixture makes and removes.
 */
#include "engine/image_codec.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/support/crc32.h"

namespace tesserae {
namespace {

using testing::Crc32;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Shared by the in-memory tests and, through ImageFileTest, by the file tests. It keeps the log
// quiet and empty at the start, which the tests that count lines rely on.
class ImageCodecTest : public ::testing::Test {
 protected:
  // Many tests provoke errors on purpose, so echo is off while they run; TearDown turns it on
  // again for whatever runs next in the same process.
  void SetUp() override {
    Log::SetEcho(false);
    Log::ClearCaptured();
  }
  void TearDown() override { Log::SetEcho(true); }

  // Counts lines, not occurrences: a line holding the fragment twice adds one. Lines logged since
  // the last ClearCaptured are counted, so a loop that wants a count per case has to clear first.
  static int LinesContaining(const std::string& fragment) {
    const auto lines = Log::Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return line.find(fragment) != line.npos; }));
  }
};

// Every pixel different, alpha included, so a flipped or shuffled row shows.
Texture Pattern(int width, int height) {
  // Channels are taken modulo 256, so big pictures wrap around instead of failing. Pixel (2, 1),
  // for example, is red 80, green 50, blue 2 * 7 + 13 = 27 and alpha 255 - 60 - 20 = 175.
  Texture texture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      texture.SetPixel32(x, y,
                         Color32{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 50),
                                 static_cast<uint8_t>(x * 7 + y * 13), static_cast<uint8_t>(255 - x * 30 - y * 20)});
    }
  }
  return texture;
}

// --- PNG written by libspng itself, in any colour type -------------------------------

struct SpngImage {
  // The members are filled by position in the test tables, so their order matters. The interlace
  // flag comes last and has a default, which lets most cases leave it out.
  uint32_t width, height;
  uint8_t bitDepth, colorType;
  Bytes rows;  // as stored in the file: top row first, PNG sample packing, host-endian 16-bit
  // Left empty for colour types without a palette; SpngEncode then writes no PLTE chunk.
  std::vector<spng_plte_entry> palette;
  // Transparency as a PNG keeps it beside the pixels: a key colour, or alpha values for the
  // palette entries. Without a value no tRNS chunk is written.
  std::optional<spng_trns> trns;
  uint8_t interlace = 0;
};

// Turns the description into a whole PNG file in memory. The header is set first, since libspng
// checks the palette and transparency against its colour type, and the pixels go last. A refused
// step is reported as a test failure here, but the function still runs on to its end.
Bytes SpngEncode(const SpngImage& image) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Without this option the encoder expects a stream or file to write to, and spng_get_png_buffer
  // would have nothing to hand over.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{image.width, image.height, image.bitDepth, image.colorType, 0, 0, image.interlace};
  EXPECT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
  if (!image.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<uint32_t>(image.palette.size());
    std::copy(image.palette.begin(), image.palette.end(), plte.entries);
    EXPECT_EQ(spng_set_plte(ctx, &plte), 0);
  }
  if (image.trns) {
    // A local copy, because libspng takes a non-const pointer and the image is const here.
    spng_trns trns = *image.trns;
    EXPECT_EQ(spng_set_trns(ctx, &trns), 0);
  }
  Bytes rows = image.rows;
  // SPNG_FMT_PNG means the rows are already packed as the header says, so libspng converts no
  // colours. FINALIZE also writes the closing IEND chunk.
  EXPECT_EQ(spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t size = 0;
  int err = 0;
  // Ownership of the buffer passes to the caller with this call: freeing the context no longer
  // frees it, so it is copied into the vector and then released with free.
  auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &size, &err));
  Bytes png(buffer, buffer + size);
  std::free(buffer);
  spng_ctx_free(ctx);
  return png;
}

// Top row first, as a file stores it, 8-bit RGBA.
Bytes SpngDecodeRaw(const Bytes& png, uint32_t* width, uint32_t* height) {
  // Reads a PNG with libspng alone, to see what the encoder really stored without going through
  // ImageCodec's own flip. The context keeps a pointer into the given bytes, so they have to
  // outlive it; a temporary argument does, since it lives until the caller's full expression ends.
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  spng_ihdr ihdr{};
  EXPECT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
  *width = ihdr.width;
  *height = ihdr.height;
  size_t size = 0;
  spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
  Bytes out(size);
  // The flag applies the tRNS chunk. A picture of few colours is written with a palette and has
  // its alpha there, so without the flag each pixel would come back with alpha 255.
  EXPECT_EQ(spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
  spng_ctx_free(ctx);
  return out;
}

// Appends one 16-bit sample as two bytes. On a little-endian host 0x1234 is stored as 34 12, and
// libspng swaps it to the big-endian order of the file.
void Push16(Bytes& bytes, uint16_t value) {
  uint8_t raw[2];
  std::memcpy(raw, &value, 2);  // SPNG_FMT_PNG takes host byte order
  bytes.insert(bytes.end(), raw, raw + 2);
}

// Makes the grey level that a decoder must treat as fully transparent. The field is 16 bits wide
// whatever the picture's depth; for an 8-bit picture the key is simply a value from 0 to 255.
spng_trns GreyKey(uint16_t grey) {
  spng_trns trns{};
  trns.gray = grey;
  return trns;
}

// The same for RGB pictures: a pixel is transparent when its three samples all equal the key, so
// one that matches in a single channel stays opaque.
spng_trns ColourKey(uint16_t r, uint16_t g, uint16_t b) {
  spng_trns trns{};
  trns.red = r;
  trns.green = g;
  trns.blue = b;
  return trns;
}

// Alpha for the first palette entries, in palette order. The list may be shorter than the palette,
// and entries past its end are opaque: {255, 128, 0} with four colours leaves the fourth at 255.
// At most 256 values fit the array.
spng_trns PaletteAlpha(std::vector<uint8_t> alpha) {
  spng_trns trns{};
  trns.n_type3_entries = static_cast<uint32_t>(alpha.size());
  std::copy(alpha.begin(), alpha.end(), trns.type3_alpha);
  return trns;
}

// Lets a table row list 16-bit samples as numbers; the result is twice as many bytes as there are
// values.
Bytes Sixteen(std::initializer_list<uint16_t> values) {
  Bytes bytes;
  for (uint16_t v : values) Push16(bytes, v);
  return bytes;
}

// One row of the colour type table: what to encode, and the pixels that must come out of the
// decoder.
struct PngCase {
  const char* name;
  SpngImage image;                // 2 × 2
  // Bottom row first means the last two pixels of the stored rows are the first two here.
  std::vector<Color32> expected;  // texture order: bottom row first
};

// In the 2-bit case the byte 00 01 0000 is the top row, indices 0 and 1, and 10 11 0000 the bottom
// row, indices 2 and 3; the bits left over only pad the row to a whole byte. The result therefore
// begins with palette entries 2 and 3. 16-bit samples shrink to 8 bits, 0x8080 to 128 and 0x4040
// to 64. A pixel matching a key colour keeps its colour and loses just its alpha.
TEST_F(ImageCodecTest, PngOfEveryColourTypeDecodesToRgbaWithRowZeroAtTheBottom) {
  // The fourth byte of an entry is not its alpha: the 2-bit case uses these very entries, zeros
  // and all, and expects 255, as it has no tRNS chunk.
  const std::vector<spng_plte_entry> palette = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
  const std::vector<PngCase> cases = {
      {"palette with alpha",
       {2, 2, 8, SPNG_COLOR_TYPE_INDEXED, {0, 1, 2, 3}, palette, PaletteAlpha({255, 128, 0})},
       {{0, 0, 255, 0}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 128}}},
      {"2-bit palette",
       {2, 2, 2, SPNG_COLOR_TYPE_INDEXED, {0b00010000, 0b10110000}, palette, std::nullopt},
       {{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}},
      {"1-bit grey",
       {2, 2, 1, SPNG_COLOR_TYPE_GRAYSCALE, {0b01000000, 0b10000000}, {}, std::nullopt},
       {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"8-bit grey",
       {2, 2, 8, SPNG_COLOR_TYPE_GRAYSCALE, {0, 255, 64, 200}, {}, std::nullopt},
       {{64, 64, 64, 255}, {200, 200, 200, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"8-bit grey with a transparent key",
       {2, 2, 8, SPNG_COLOR_TYPE_GRAYSCALE, {0, 255, 64, 200}, {}, GreyKey(64)},
       {{64, 64, 64, 0}, {200, 200, 200, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"16-bit grey",
       {2, 2, 16, SPNG_COLOR_TYPE_GRAYSCALE, Sixteen({0x0000, 0xFFFF, 0x8080, 0x4040}), {}, std::nullopt},
       {{128, 128, 128, 255}, {64, 64, 64, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"grey with alpha",
       {2, 2, 8, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, {10, 20, 30, 40, 50, 60, 70, 80}, {}, std::nullopt},
       {{50, 50, 50, 60}, {70, 70, 70, 80}, {10, 10, 10, 20}, {30, 30, 30, 40}}},
      {"RGB with a transparent key",
       {2, 2, 8, SPNG_COLOR_TYPE_TRUECOLOR, {10, 20, 30, 1, 2, 3, 4, 5, 6, 10, 20, 30}, {}, ColourKey(10, 20, 30)},
       {{4, 5, 6, 255}, {10, 20, 30, 0}, {10, 20, 30, 0}, {1, 2, 3, 255}}},
      {"16-bit RGBA",
       {2,
        2,
        16,
        SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
        Sixteen({0xFFFF, 0, 0, 0xFFFF, 0, 0xFFFF, 0, 0x8080, 0, 0, 0xFFFF, 0x4040, 0x8080, 0x8080, 0x8080, 0}),
        {},
        std::nullopt},
       {{0, 0, 255, 64}, {128, 128, 128, 0}, {255, 0, 0, 255}, {0, 255, 0, 128}}},
  };
  for (const PngCase& c : cases) {
    // Names the case in a failure message, since the checks below are the same lines for all of
    // them.
    SCOPED_TRACE(c.name);
    const Bytes png = SpngEncode(c.image);
    ImageResult result = ImageCodec::DecodePng(png);
    // ASSERT rather than EXPECT, because a failed result has no texture and the lines below
    // dereference it.
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.texture->width(), 2);
    EXPECT_EQ(result.texture->height(), 2);
    EXPECT_EQ(result.texture->GetPixels32(), c.expected);
  }
}

TEST_F(ImageCodecTest, PngRoundTripsExactlyIncludingAlpha) {
  // Unequal sides in both directions show a mix-up of width and height, and the sides of 1 cover a
  // single pixel and a single column.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {5, 3}, {3, 5}, {1, 4}}) {
    const Texture original = Pattern(w, h);
    const Bytes png = ImageCodec::EncodePng(original);
    ASSERT_FALSE(png.empty());
    ImageResult decoded = ImageCodec::Decode(png);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.texture->width(), w);
    EXPECT_EQ(decoded.texture->height(), h);
    EXPECT_EQ(decoded.texture->GetPixels32(), original.GetPixels32()) << w << "x" << h;
  }
}

TEST_F(ImageCodecTest, APictureOfAtMost256ColoursIsWrittenWithAPaletteAndStillExact) {
  // The IHDR's colour type, byte 25 of the file: 3 indexed, 6 truecolour with alpha.
  for (int colours : {1, 2, 255, 256, 257}) {
    // 4096 pixels, far more than the largest colour count tried, so each of the colours really
    // appears in the picture.
    Texture t(64, 64);
    for (int i = 0; i < 64 * 64; ++i) {
      const int k = i % colours;  // alpha varies too: the palette keeps it
      // Red holds the low byte of k and green the high one, so colour 256 is (0, 1) and differs
      // from colour 0, which is (0, 0). Alpha cycles through 0, 100 and 200. Colours 0 and 3 are
      // both fully transparent yet differ in red, and must stay two palette entries for the
      // comparison below to hold.
      t.SetPixel32(i % 64, i / 64,
                   {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 7, static_cast<uint8_t>(k % 3 * 100)});
    }
    const Bytes png = ImageCodec::EncodePng(t);
    // Guards the index in the next check. Byte 25 follows from 8 bytes of signature, 4 of length,
    // 4 of type, 8 of width and height and 1 of bit depth.
    ASSERT_GT(png.size(), 25u);
    // 256 is the last count that a palette can hold, so 256 and 257 test both sides of the switch.
    EXPECT_EQ(png[25], colours <= 256 ? 3 : 6) << colours << " colours";
    ImageResult back = ImageCodec::Decode(png);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.texture->GetPixels32(), t.GetPixels32()) << colours << " colours";
  }
}

TEST_F(ImageCodecTest, EncodedPngStoresTheTopRowFirstAsFilesDo) {
  const Texture original = Pattern(4, 3);
  uint32_t width = 0, height = 0;
  // Read with libspng and not ImageCodec: if the encoder and decoder both forgot to flip, a round
  // trip would still match and only this check would show it.
  const Bytes raw = SpngDecodeRaw(ImageCodec::EncodePng(original), &width, &height);
  ASSERT_EQ(width, 4u);
  ASSERT_EQ(height, 3u);
  ASSERT_EQ(raw.size(), 4u * 3u * 4u);
  for (int fileRow = 0; fileRow < 3; ++fileRow) {
    for (int x = 0; x < 4; ++x) {
      // Row 0 of the file is texture row 2, the top one of three.
      const Color32 expected = original.GetPixel32(x, 2 - fileRow);
      // Four pixels a row and four bytes a pixel: file row 1, x 2 begins at byte (4 + 2) * 4 = 24.
      const uint8_t* p = &raw[(static_cast<size_t>(fileRow) * 4 + static_cast<size_t>(x)) * 4];
      EXPECT_EQ((Color32{p[0], p[1], p[2], p[3]}), expected) << "file row " << fileRow << ", x " << x;
    }
  }
}

// Made a piece at a time (several steps for a picture of more than one step's pixels),
// with a palette or without, the file is EncodePng's and decodes to the picture.
TEST_F(ImageCodecTest, APngMadeAPieceAtATimeIsWholeAndTheSameAsInOneGo) {
  // The height is worked out from the step size, so the test holds if that constant changes.
  // Rounding down loses less than one row and 7 are added, which leaves more than two steps' worth
  // of pixels and so at least three steps.
  const int width = 300, height = 2 * static_cast<int>(PngEncoder::kPixelsAStep) / 300 + 7;
  Texture few(width, height), many(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // 7 reds times 5 greens give 35 colours, few enough for a palette.
      few.SetPixel32(x, y, {static_cast<uint8_t>(x % 7 * 30), static_cast<uint8_t>(y % 5 * 50), 9, 255});
      // Red and green follow x and y, so even the smallest possible height gives well over 256
      // colours and no palette can hold them.
      many.SetPixel32(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 200});
    }
  for (const Texture* picture : {&few, &many}) {
    SCOPED_TRACE(picture == &few ? "a palette" : "no palette");
    // The encoder is driven by calling Next until it returns false; only then is the file taken
    // from it.
    PngEncoder encoder(*picture);
    // Starts at 1 to count the last call as well, the one that returns false and never enters the
    // loop body.
    int steps = 1;
    float last = encoder.progress();
    while (encoder.Next()) {
      ++steps;
      // Progress may stand still between two steps but must not fall, as a progress bar would jump
      // back.
      EXPECT_GE(encoder.progress(), last);
      last = encoder.progress();
    }
    EXPECT_GT(steps, 2);
    EXPECT_EQ(encoder.progress(), 1.0f);
    const Bytes png = encoder.Take();
    // Compares the files byte for byte, which is stricter than comparing the decoded pixels: both
    // ways of encoding must make the same choices.
    EXPECT_EQ(png, ImageCodec::EncodePng(*picture));
    ImageResult back = ImageCodec::Decode(png);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.texture->GetPixels32(), picture->GetPixels32());
  }
}

TEST_F(ImageCodecTest, EncodingAnEmptyTextureFails) {
  // Failure is told by an empty byte vector together with a log line; there is no error object on
  // the encoding side.
  EXPECT_TRUE(ImageCodec::EncodePng(Texture()).empty());
  EXPECT_TRUE(Log::Contains("Couldn't encode image: the texture is empty"));
}

// --- JPEG made with TurboJPEG -------------------------------------------------------

// `rgb` top row first, as TurboJPEG takes it.
Bytes MakeJpeg(const Bytes& pixels, int width, int height, int pixelFormat, int subsampling) {
  tjhandle handle = tjInitCompress();
  // A null pointer with size 0 makes TurboJPEG allocate the output itself. That memory belongs to
  // the caller and has to go back through tjFree, after the copy into the vector.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The first 0 is the row pitch and means rows without padding, so the pixel vector must hold
  // exactly width * height pixels of the given format. 95 is the quality, high enough for colours
  // to be compared within a small tolerance.
  EXPECT_EQ(tjCompress2(handle, pixels.data(), width, 0, height, pixelFormat, &jpeg, &size, subsampling, 95, 0), 0)
      << tjGetErrorStr2(handle);
  Bytes bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(handle);
  return bytes;
}

// 16 × 8, top half red and bottom half blue.
Bytes RedOverBlueJpeg() {
  Bytes rgb;
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < 16; ++x) {
      if (row < 4) {
        rgb.insert(rgb.end(), {255, 0, 0});
      } else {
        rgb.insert(rgb.end(), {0, 0, 255});
      }
    }
  }
  // 4:4:4 keeps colour at full resolution. The edge between red and blue still falls in the middle
  // of the 8 x 8 blocks, which JPEG cannot keep exactly, hence the tolerance in the checks.
  return MakeJpeg(rgb, 16, 8, TJPF_RGB, TJSAMP_444);
}

// Compares colours that have been through lossy compression: each colour channel may be off by the
// tolerance, but alpha must match exactly, since a JPEG stores none and the decoder fills it in.
bool Near(Color32 a, Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         a.a == b.a;
}

TEST_F(ImageCodecTest, JpegDecodesOpaqueWithItsTopRowAtTheTop) {
  ImageResult result = ImageCodec::DecodeJpeg(RedOverBlueJpeg());
  ASSERT_TRUE(result) << result.error;
  const Texture& texture = *result.texture;
  ASSERT_EQ(texture.width(), 16);
  ASSERT_EQ(texture.height(), 8);
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // Columns 0, 5, 10 and 15, which reach both of the two 8-pixel blocks side by side.
  for (int x = 0; x < 16; x += 5) {
    // File rows 0 to 3 are red and become texture rows 7 to 4; file rows 4 to 7 are blue and
    // become texture rows 3 to 0.
    EXPECT_PRED3(Near, texture.GetPixel32(x, 7), red, 24) << "x " << x;  // top row
    EXPECT_PRED3(Near, texture.GetPixel32(x, 5), red, 24) << "x " << x;
    EXPECT_PRED3(Near, texture.GetPixel32(x, 2), blue, 24) << "x " << x;
    EXPECT_PRED3(Near, texture.GetPixel32(x, 0), blue, 24) << "x " << x;  // bottom row
  }
}

// Print-shop CMYK (stored inverted, with Adobe's marker, as libjpeg-turbo writes it):
// converted, not refused.
TEST_F(ImageCodecTest, CmykJpegDecodesToItsColours) {
  Bytes cmyk;
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 16; ++x) {
      // Stored inverted, 255 means no ink and 0 full ink. The order is cyan, magenta, yellow,
      // black, so full magenta over full yellow prints red, and full cyan over full magenta prints
      // blue.
      if (row < 4)
        cmyk.insert(cmyk.end(), {255, 0, 0, 255});  // red: no cyan ink, no black
      else
        cmyk.insert(cmyk.end(), {0, 0, 255, 255});  // blue
    }
  ImageResult result = ImageCodec::Decode(MakeJpeg(cmyk, 16, 8, TJPF_CMYK, TJSAMP_444));
  ASSERT_TRUE(result) << result.error;
  // A decoder that missed the inversion would give quite different colours here, far outside the
  // tolerance.
  EXPECT_PRED3(Near, result.texture->GetPixel32(3, 7), (Color32{255, 0, 0, 255}), 24);
  EXPECT_PRED3(Near, result.texture->GetPixel32(3, 0), (Color32{0, 0, 255, 255}), 24);
}

// The TIFF data of an EXIF block with one entry, the orientation, in either byte order.
Bytes OrientationTiff(uint8_t orientation, bool bigEndian) {
  // Both forms are 26 bytes: an 8-byte header whose offset points to the entry list at byte 8, a
  // count of one, a 12-byte entry and a zero for no further list. The entry is tag 0x0112 with one
  // 16-bit value. That value fills the first two bytes of a four-byte field, so the orientation
  // comes second in big-endian order and first in little-endian order.
  if (bigEndian)
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
  return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
}

// The left half red, the right half blue.
Bytes HalvesJpeg(int width, int height) {
  // The colours meet at width / 2. With the widths of 16 and 64 used here that is a multiple of 8,
  // so the edge lies between JPEG blocks and both halves stay nearly pure.
  Bytes rgb;
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      rgb.insert(rgb.end(),
                 {static_cast<uint8_t>(x < width / 2 ? 255 : 0), 0, static_cast<uint8_t>(x < width / 2 ? 0 : 255)});
  return MakeJpeg(rgb, width, height, TJPF_RGB, TJSAMP_444);
}

// `plain` with an APP1 "Exif" segment of `tiff` as its first.
Bytes JpegWithExif(const Bytes& plain, const Bytes& tiff) {
  Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  // The first two bytes are the start marker FF D8, which must stay first; the new segment goes
  // directly behind it.
  Bytes file(plain.begin(), plain.begin() + 2);
  // The length counts its own two bytes but not the marker: 6 bytes of name and 26 of TIFF data
  // give 34. Its high byte is fixed at 0, so the name and data together may be at most 253 bytes.
  file.insert(file.end(), {0xFF, 0xE1, 0, static_cast<uint8_t>(exif.size() + 2)});
  file.insert(file.end(), exif.begin(), exif.end());
  file.insert(file.end(), plain.begin() + 2, plain.end());
  return file;
}

// A photo taken with the camera on its side: its EXIF orientation turns it upright.
TEST_F(ImageCodecTest, JpegIsTurnedAsItsExifOrientationSays) {
  const Bytes plain = HalvesJpeg(16, 8);
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  struct Case {
    uint8_t orientation;
    int width, height;
    Color32 topLeft, bottomRight;
  };
  // Orientations 6 and 8 are quarter turns and swap the sides, 16 x 8 becoming 8 x 16. With 6 the
  // stored left side ends up on top, so red is at the top left; with 8 the right side does, so
  // blue is. 3 is a half turn and 2 a mirror image, and both bring blue to the left.
  for (const Case& c : {Case{1, 16, 8, red, blue}, Case{3, 16, 8, blue, red}, Case{6, 8, 16, red, blue},
                        Case{8, 8, 16, blue, red}, Case{2, 16, 8, blue, red}}) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    const Bytes file = JpegWithExif(plain, OrientationTiff(c.orientation, false));
    ImageResult result = ImageCodec::Decode(file);
    ASSERT_TRUE(result) << result.error;
    const Texture& t = *result.texture;
    ASSERT_EQ(t.width(), c.width);
    ASSERT_EQ(t.height(), c.height);
    // The top row of a texture is the one with the highest y, so this is the top left corner and
    // the next check the bottom right.
    EXPECT_PRED3(Near, t.GetPixel32(0, t.height() - 1), c.topLeft, 24);
    EXPECT_PRED3(Near, t.GetPixel32(t.width() - 1, 0), c.bottomRight, 24);
  }
}

TEST_F(ImageCodecTest, GreyJpegDecodesToOpaqueGrey) {
  Bytes grey(8 * 8);
  // Eight pixels a row, so indices below 32 are the first four rows of the file.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = i < 32 ? 200 : 40;  // top half light
  ImageResult result = ImageCodec::Decode(MakeJpeg(grey, 8, 8, TJPF_GRAY, TJSAMP_GRAY));
  ASSERT_TRUE(result) << result.error;
  // Texture row 6 is file row 1, in the light half, and texture row 1 is file row 6, in the dark
  // half. A single grey sample has to fill red, green and blue alike.
  EXPECT_PRED3(Near, result.texture->GetPixel32(3, 6), (Color32{200, 200, 200, 255}), 8);
  EXPECT_PRED3(Near, result.texture->GetPixel32(3, 1), (Color32{40, 40, 40, 255}), 8);
}

TEST_F(ImageCodecTest, DecodeTellsPngFromJpegBySignature) {
  ImageResult png = ImageCodec::Decode(ImageCodec::EncodePng(Pattern(3, 2)));
  ASSERT_TRUE(png) << png.error;
  EXPECT_EQ(png.texture->width(), 3);
  ImageResult jpeg = ImageCodec::Decode(RedOverBlueJpeg());
  ASSERT_TRUE(jpeg) << jpeg.error;
  EXPECT_EQ(jpeg.texture->width(), 16);
  const Bytes jpegBytes = RedOverBlueJpeg();
  // The same bytes as text, the form in which a string buffer would hold them; the signature check
  // must not depend on how char is signed.
  ImageResult asText =
      ImageCodec::Decode(std::string_view(reinterpret_cast<const char*>(jpegBytes.data()), jpegBytes.size()));
  EXPECT_TRUE(asText) << asText.error;
  // Each decoder refuses the other's format instead of guessing.
  EXPECT_FALSE(ImageCodec::DecodePng(jpegBytes));
  EXPECT_FALSE(ImageCodec::DecodeJpeg(ImageCodec::EncodePng(Pattern(3, 2))));
}

// --- Bad input ----------------------------------------------------------------------

Bytes Chunk(const char* type, const Bytes& data) {
  // Lays out one PNG chunk: length, type, data, checksum. The length is big-endian and counts the
  // data alone, so 3 bytes of data start with 0 0 0 3 and make a chunk of 15 bytes.
  Bytes out{static_cast<uint8_t>(data.size() >> 24), static_cast<uint8_t>(data.size() >> 16),
            static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(crc >> shift));
  return out;
}

Bytes Deflated(size_t zeros) {
  const Bytes raw(zeros, 0);
  // compressBound gives the worst case, which is the room compress2 is offered. The call then sets
  // size to what it really used, and the vector is cut to that.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// Text, profiles and other chunks a picture does not need are skipped whatever their
// size or number; the picture (alpha from tRNS included) decodes as without them.
TEST_F(ImageCodecTest, PngAncillaryChunkBombsAreSkippedAndThePictureDecodes) {
  Texture picture(3, 2);
  // The left column is fully transparent. With three colours in all the picture is written with a
  // palette, so this alpha sits in a tRNS chunk that must not be skipped along with the rest.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y)
      picture.SetPixel32(x, y, Color32{static_cast<uint8_t>(80 * x), 10, 200, static_cast<uint8_t>(x == 0 ? 0 : 255)});
  const Bytes plain = ImageCodec::EncodePng(picture);
  ASSERT_FALSE(plain.empty());
  // 8 bytes of signature, 12 of length, type and checksum, and 13 of header data: byte 33. IHDR
  // has to be the first chunk and an iCCP chunk must come before the palette, so this is where the
  // extra chunks go in.
  const size_t afterHeader = 8 + 12 + 13;  // the signature and IHDR
  struct Case {
    const char* what;
    Bytes chunks;
  };
  std::vector<Case> cases;
  Bytes many;
  for (int i = 0; i < 100000; ++i) {
    // A keyword, a zero byte and the text, the smallest useful tEXt chunk. At 15 bytes each the
    // 100,000 chunks add 1.5 MB, which tests their number rather than their size.
    const Bytes text = {'k', 0, 'v'};
    const Bytes chunk = Chunk("tEXt", text);
    many.insert(many.end(), chunk.begin(), chunk.end());
  }
  cases.push_back({"100,000 tEXt", many});
  // Keyword, zero byte and compression method 0, with the zlib stream to follow.
  Bytes ztxt = {'k', 0, 0};
  // Zeros pack at about a thousand to one, so this stream of roughly 16 KiB would cost 16 MiB if a
  // decoder inflated it.
  const Bytes bomb = Deflated(16u << 20);
  ztxt.insert(ztxt.end(), bomb.begin(), bomb.end());
  cases.push_back({"a zTXt of 16 MiB inflated", Chunk("zTXt", ztxt)});
  // The same layout as zTXt, with a profile name in place of the keyword, so the same stream
  // serves for both.
  Bytes iccp = {'p', 0, 0};
  iccp.insert(iccp.end(), bomb.begin(), bomb.end());
  cases.push_back({"an iCCP of 16 MiB inflated", Chunk("iCCP", iccp)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file(plain.begin(), plain.begin() + afterHeader);
    file.insert(file.end(), c.chunks.begin(), c.chunks.end());
    file.insert(file.end(), plain.begin() + afterHeader, plain.end());
    ImageResult result = ImageCodec::Decode(file);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.texture->GetPixels32(), picture.GetPixels32());
  }
}

// An RGBA PNG of `picture` stored Adam7-interlaced, which our own encoder never writes.
Bytes InterlacedPng(const Texture& picture) {
  const int w = picture.width(), h = picture.height();
  Bytes raw;
  // The first pixel of each pass and the steps between its pixels and rows. Going through all
  // seven visits each pixel exactly once.
  constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};  // x0, y0, dx, dy
  for (const auto& p : kPass) {
    // A picture 4 wide has nothing in the second pass, which begins at x 4. Without this check its
    // rows would still get filter bytes, and the decoder would read the passes after it out of
    // step.
    if (p[0] >= w || p[1] >= h) continue;  // an empty pass has no rows at all
    for (int row = p[1]; row < h; row += p[3]) {
      // Each row of each pass begins with its own filter byte.
      raw.push_back(0);  // no filter
      for (int x = p[0]; x < w; x += p[2]) {
        const Color32 c = picture.GetPixel32(x, h - 1 - row);  // the file's rows run top first
        raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
      }
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes deflated(size);
  EXPECT_EQ(compress2(deflated.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  deflated.resize(size);
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Width and height fill just the last of their four bytes, so neither side may exceed 255. The
  // rest is 8 bits a sample, colour type 6 for RGBA, and a final 1 that marks the file as
  // interlaced.
  const Bytes ihdr = {0, 0, 0, static_cast<uint8_t>(w), 0, 0, 0, static_cast<uint8_t>(h), 8, 6, 0, 0, 1};
  for (const Bytes& chunk : {Chunk("IHDR", ihdr), Chunk("IDAT", deflated), Chunk("IEND", {})})
    file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

// Rows decoded straight into place (bottom first) and interlaced pictures alike.
TEST_F(ImageCodecTest, PngRowsLandBottomFirstInterlacedOrNot) {
  // Sides above 8 put pixels in all seven passes, and more than one column and row in the first;
  // uneven sides leave later passes with short rows.
  Texture picture(11, 9);
  for (int x = 0; x < 11; ++x)
    for (int y = 0; y < 9; ++y)
      picture.SetPixel32(x, y,
                         Color32{static_cast<uint8_t>(20 * x), static_cast<uint8_t>(25 * y), 7,
                                 static_cast<uint8_t>(x == y ? 0 : 255)});
  // The first file has its rows in order and a palette, as 99 pixels cannot exceed 256 colours;
  // the second is interlaced RGBA. Both must give the same texture.
  for (const Bytes& file : {ImageCodec::EncodePng(picture), InterlacedPng(picture)}) {
    ImageResult result = ImageCodec::Decode(file);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.texture->GetPixels32(), picture.GetPixels32());
  }
}

// A PNG's eXIf chunk turns it upright as a JPEG's EXIF does.
TEST_F(ImageCodecTest, PngIsTurnedAsItsExifChunkSays) {
  Texture picture(16, 8);  // the left half red, the right half blue
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) picture.SetPixel32(x, y, x < 8 ? red : blue);
  const Bytes plain = ImageCodec::EncodePng(picture);
  const size_t afterHeader = 8 + 12 + 13;
  Bytes damaged = OrientationTiff(6, false);
  // Byte 4 is the low byte of the offset because the block is little-endian, so the offset goes
  // from 8 to 200 in data of 26 bytes. Bad orientation data must leave the picture as stored, not
  // fail it.
  damaged[4] = 200;  // the entries' offset points past the data
  struct Case {
    const char* what;
    Bytes tiff;
    int width, height;
    Color32 topLeft, bottomRight;
  };
  for (const Case& c :
       {Case{"1", OrientationTiff(1, false), 16, 8, red, blue}, Case{"3", OrientationTiff(3, false), 16, 8, blue, red},
        Case{"6", OrientationTiff(6, false), 8, 16, red, blue},
        Case{"8, big-endian", OrientationTiff(8, true), 8, 16, blue, red},
        Case{"2", OrientationTiff(2, false), 16, 8, blue, red},
        Case{"damaged: as stored", damaged, 16, 8, red, blue}}) {
    SCOPED_TRACE(c.what);
    Bytes file(plain.begin(), plain.begin() + afterHeader);
    const Bytes chunk = Chunk("eXIf", c.tiff);
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), plain.begin() + afterHeader, plain.end());
    // The full picture and the thumbnail take the same corners. At most 4 a side turns 16 x 8 into
    // 4 x 2 by blocks of four, and no block straddles the colour edge at x 8, so the colours can
    // be compared exactly.
    for (ImageResult result : {ImageCodec::Decode(file), ImageCodec::DecodeThumbnail(file, 4)}) {
      ASSERT_TRUE(result) << result.error;
      const Texture& t = *result.texture;
      // The full picture's sides add up to 24 whether it was turned or not, while the thumbnail's
      // add up to 6.
      const int scale = t.width() + t.height() == 24 ? 1 : 4;  // the thumbnail: blocks of four
      ASSERT_EQ(t.width(), c.width / scale);
      ASSERT_EQ(t.height(), c.height / scale);
      EXPECT_EQ(t.GetPixel32(0, t.height() - 1), c.topLeft);
      EXPECT_EQ(t.GetPixel32(t.width() - 1, 0), c.bottomRight);
    }
  }
}

// A 7 × 5 picture in blocks of three (at most 3 a side): 3 × 2, the blocks at the right
// and bottom edges short. Colour is weighted by alpha, so a block of one red pixel among
// transparent green ones is faint red, not brown; a block with no alpha keeps its colour.
TEST_F(ImageCodecTest, AThumbnailAveragesWholeBlocksTheEdgesShortAndTransparencyKeptOut) {
  const Color32 clearGreen{0, 255, 0, 0}, red{255, 0, 0, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255},
      blue{0, 0, 255, 255}, clearInk{10, 20, 30, 0};
  // Indexed as rows[y][x] in file order, so the pixels can be passed to the encoder without a
  // flip.
  std::vector<std::vector<Color32>> rows(5, std::vector<Color32>(7));  // top row first
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      Color32& p = rows[y][x];
      // The upper blocks: one red pixel among eight clear green ones, then white, then a
      // right-hand block one pixel wide with reds 30, 60 and 90.
      if (y < 3)
        p = x < 3 ? (x == 1 && y == 1 ? red : clearGreen) : x < 6 ? white : Color32{uint8_t(30 * (y + 1)), 0, 0, 255};
      else
        p = x < 3 ? clearInk : x < 6 ? (y == 3 ? white : black) : blue;
    }
  Bytes raw;
  for (const auto& row : rows)
    for (Color32 p : row) raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
  // One red pixel of nine gives alpha 255 / 9 = 28, and red stays at 255 because the clear pixels
  // have no weight. Three white and three black pixels give 765 / 6 = 127.5, rounded down to 127.
  // The narrow block divides by its own three pixels, (30 + 60 + 90) / 3 = 60; dividing by nine
  // would make it too dark.
  const std::vector<Color32> expected = {// bottom row first
                                         clearInk, {127, 127, 127, 255}, blue, {255, 0, 0, 28}, white, {60, 0, 0, 255}};
  // Interlaced rows do not arrive from top to bottom, so blocks cannot be finished row by row; the
  // averages must come out the same all the same.
  for (uint8_t interlace : {0, 1}) {
    SCOPED_TRACE(interlace ? "interlaced" : "rows in order");
    SpngImage image{7, 5, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, raw, {}, std::nullopt, interlace};
    ImageResult result = ImageCodec::DecodeThumbnail(SpngEncode(image), 3);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.texture->width(), 3);
    EXPECT_EQ(result.texture->height(), 2);
    EXPECT_EQ(result.texture->GetPixels32(), expected);
  }
  // A picture that fits is itself.
  const Bytes fits = ImageCodec::EncodePng(Pattern(3, 2));
  // Three wide with a limit of 3 is still within it, so no pixel may be changed.
  EXPECT_EQ(ImageCodec::DecodeThumbnail(fits, 3).texture->GetPixels32(), Pattern(3, 2).GetPixels32());
}

// A JPEG is decoded at a reduced scale, then turned by its EXIF orientation.
TEST_F(ImageCodecTest, AJpegThumbnailIsDecodedSmallAndTurned) {
  const Bytes plain = HalvesJpeg(64, 32);
  const Bytes turned = JpegWithExif(plain, OrientationTiff(6, false));
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  struct Case {
    const Bytes* file;
    int maxSide, width, height;
  };
  // 64 x 32 at most 8 a side is an eighth, 8 x 4. At most 5 gives 4 x 2, a sixteenth, which is
  // below the smallest scale a JPEG can be decoded at and so needs a further reduction. The turned
  // file is made small first and its sides swapped after, 8 x 4 to 4 x 8.
  for (const Case& c : {Case{&plain, 8, 8, 4}, Case{&plain, 5, 4, 2}, Case{&turned, 8, 4, 8}}) {
    SCOPED_TRACE("at most " + std::to_string(c.maxSide) + (c.file == &turned ? ", turned" : ""));
    ImageResult result = ImageCodec::DecodeThumbnail(*c.file, c.maxSide);
    ASSERT_TRUE(result) << result.error;
    const Texture& t = *result.texture;
    ASSERT_EQ(t.width(), c.width);
    ASSERT_EQ(t.height(), c.height);
    EXPECT_PRED3(Near, t.GetPixel32(0, t.height() - 1), red, 24);
    EXPECT_PRED3(Near, t.GetPixel32(t.width() - 1, 0), blue, 24);
  }
}

// Made a piece at a time, a copy is the one DecodeThumbnail makes: a big PNG over many
// steps (reduced, or its own copy), an interlaced one and a JPEG in one; a PNG cut
// short fails with one log line at the step that meets the cut, as does a file that
// cannot be read.
TEST_F(ImageCodecTest, AThumbnailMadeAPieceAtATimeIsTheOneMadeAtOnce) {
  const Texture big = Pattern(1500, 1000), small = Pattern(200, 150);  // the helper writes sides of a byte
  const Bytes bigPng = ImageCodec::EncodePng(big), jpeg = HalvesJpeg(64, 32);
  const Bytes interlaced = InterlacedPng(small);
  // Three quarters of the file keep the header and much of the image data, so decoding gets going
  // before it meets the cut.
  const Bytes cut(bigPng.begin(), bigPng.begin() + static_cast<std::ptrdiff_t>(bigPng.size() * 3 / 4));
  struct Case {
    const char* name;
    const Bytes* file;
    int maxSide;
    int minSteps;  // Next calls, the last (false) one included
  };
  // With a limit of 2048 the 1500 x 1000 picture is not reduced, but it must still be spread over
  // several steps. The JPEG's minimum of 1 allows its first Next to return false.
  for (const Case& c : {Case{"reduced", &bigPng, 512, 5}, Case{"its own copy", &bigPng, 2048, 5},
                        Case{"interlaced", &interlaced, 100, 2}, Case{"jpeg", &jpeg, 8, 1}}) {
    SCOPED_TRACE(c.name);
    ThumbnailDecoder decoder(*c.file, c.maxSide);
    int steps = 1;
    while (decoder.Next()) ++steps;
    // Once the work is done a further Next must stay false and leave the result alone.
    EXPECT_FALSE(decoder.Next());
    EXPECT_GE(steps, c.minSteps);
    // Take comes after the last Next, and the whole copy is made from the same bytes with the same
    // limit.
    ImageResult pieces = decoder.Take(), whole = ImageCodec::DecodeThumbnail(*c.file, c.maxSide);
    ASSERT_TRUE(pieces && whole) << pieces.error;
    EXPECT_EQ(pieces.texture->width(), whole.texture->width());
    EXPECT_EQ(pieces.texture->GetPixels32(), whole.texture->GetPixels32());
  }

  // The count further down must see the cut file's lines alone.
  Log::ClearCaptured();
  ThumbnailDecoder cutShort(cut, 512);
  // The loop has to end by itself: the step that meets the cut returns false as a finished one
  // does, and Take then tells which it was.
  while (cutShort.Next()) {
  }
  ImageResult failed = cutShort.Take();
  EXPECT_FALSE(failed);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_EQ(LinesContaining("Couldn't decode image: "), 1);
  // A std::string is taken as a path, unlike the bytes given above. The constructor itself reports
  // nothing to the caller; the failure shows in Next and Take.
  ThumbnailDecoder missing(std::string("/no/such/folder/picture.png"), 512);
  EXPECT_FALSE(missing.Next());
  EXPECT_FALSE(missing.Take());
  EXPECT_EQ(LinesContaining("Couldn't read image: /no/such/folder/picture.png"), 1);
}

TEST_F(ImageCodecTest, TruncatedPngFailsCleanly) {
  // Noise does not compress, so the image data spans most of the file.
  Texture noise(24, 24);
  // A fixed seed gives the same file on each run, so a failing length can be reproduced. Values in
  // braces are evaluated from left to right, which keeps the channels in a fixed order too.
  std::mt19937 random(7);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      noise.SetPixel32(x, y,
                       Color32{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                               static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
    }
  }
  const Bytes png = ImageCodec::EncodePng(noise);
  ASSERT_GT(png.size(), 1000u);
  // Lengths 0, 1 and 7 stop short of the signature, 8 is just the signature, 20 ends inside the
  // header and 33 right after it. Leaving off the last 20 bytes removes the 12-byte end chunk and
  // bites into the one before it.
  for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{20}, size_t{33}, size_t{60}, png.size() / 2,
                        png.size() - 20}) {
    Log::ClearCaptured();
    ImageResult result = ImageCodec::Decode(std::span<const uint8_t>(png.data(), length));
    EXPECT_FALSE(result) << "length " << length;
    // A picture decoded in part must not be handed out, even if many rows had arrived.
    EXPECT_EQ(result.texture, nullptr);
    EXPECT_FALSE(result.error.empty()) << "length " << length;
    EXPECT_EQ(LinesContaining("Couldn't decode image: "), 1) << "length " << length;
  }
}

TEST_F(ImageCodecTest, TruncatedJpegFailsCleanly) {
  const Bytes jpeg = RedOverBlueJpeg();
  // 2 bytes are the start marker alone and 3 the whole signature. Leaving off the last 2 removes
  // just the end marker, with the image data complete, and even that must count as a failure.
  for (size_t length : {size_t{2}, size_t{3}, size_t{40}, jpeg.size() / 2, jpeg.size() - 2}) {
    ImageResult result = ImageCodec::Decode(std::span<const uint8_t>(jpeg.data(), length));
    EXPECT_FALSE(result) << "length " << length;
    EXPECT_FALSE(result.error.empty()) << "length " << length;
  }
}

TEST_F(ImageCodecTest, GarbageFailsCleanlyWithOneLogLine) {
  std::mt19937 random(42);
  // Takes the prefix by value, so the signature passed in stays as it was. The generator is
  // shared, so the noise differs from case to case but is the same on each run.
  auto noise = [&](Bytes prefix, size_t count) {
    for (size_t i = 0; i < count; ++i) prefix.push_back(static_cast<uint8_t>(random()));
    return prefix;
  };
  const Bytes pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes corruptPng = ImageCodec::EncodePng(Pattern(4, 4));
  corruptPng[corruptPng.size() / 2] ^= 0x5A;  // inside the image data: its checksum no longer holds
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"nothing", {}},
      {"one byte", {0x89}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"noise", noise({}, 300)},
      {"PNG signature then noise", noise(pngSignature, 300)},
      {"JPEG signature then noise", noise({0xFF, 0xD8, 0xFF}, 300)},
      {"PNG with a flipped byte", corruptPng},
  };
  for (const auto& [name, bytes] : cases) {
    // Cleared for each input, so that the count of one below belongs to this case alone.
    Log::ClearCaptured();
    ImageResult result = ImageCodec::Decode(bytes);
    EXPECT_FALSE(result) << name;
    EXPECT_FALSE(result.error.empty()) << name;
    EXPECT_EQ(LinesContaining("Couldn't decode image: "), 1) << name;
  }
  // The start of a picture format that is not supported: the message must say so and not blame
  // damaged data.
  EXPECT_FALSE(ImageCodec::Decode(std::string_view("GIF89a")));
  EXPECT_TRUE(Log::Contains("Couldn't decode image: not a PNG or JPEG file"));
}

// --- Sizes claimed by the header ----------------------------------------------------

void PushBigEndian(Bytes& bytes, uint32_t value) {
  // High byte first, as PNG stores its numbers: 13 becomes 0 0 0 13.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A signature and a valid IHDR chunk (8-bit RGBA) and nothing after it.
Bytes PngHeaderOnly(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PushBigEndian(png, 13);
  // The checksum covers the chunk's type and data but not its length, so its start is noted after
  // the length is written.
  const size_t typeStart = png.size();
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  PushBigEndian(png, width);
  PushBigEndian(png, height);
  png.insert(png.end(), {8, 6, 0, 0, 0});
  // With a wrong checksum the file could be refused as damaged before its size was looked at, and
  // the size tests would prove nothing.
  PushBigEndian(png, Crc32(png.data() + typeStart, png.size() - typeStart));
  return png;
}

TEST_F(ImageCodecTest, PngHeaderClaimingTooManyPixelsIsRefusedBeforeAllocating) {
  struct Case {
    uint32_t width, height;
  };
  // One side too long is enough, whatever the other: 8193 x 1 has few pixels and is still refused.
  // The last two have pixel counts beyond 32 bits, so a product kept in 32 bits would wrap to
  // something that might pass; 0x7FFFFFFF is the largest side a PNG may state.
  for (const Case& c :
       std::vector<Case>{{9000, 10}, {10, 9000}, {8193, 1}, {100000, 100000}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
    ImageResult result = ImageCodec::DecodePng(PngHeaderOnly(c.width, c.height));
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("claims " + std::to_string(c.width) + " x " + std::to_string(c.height)),
              std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("refused before allocating pixel memory"), std::string::npos) << result.error;
  }
  // The log is not cleared in the loop, so the line from its first case is still there.
  EXPECT_TRUE(Log::Contains("Couldn't decode image: PNG header claims 9000 x 10 pixels"));
}

TEST_F(ImageCodecTest, PngHeaderAtTheLimitPassesTheSizeCheck) {
  // 8192 a side is allowed: these fail only later, for want of image data.
  for (auto [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{8192, 1}, {1, 8192}, {16, 16}}) {
    ImageResult result = ImageCodec::DecodePng(PngHeaderOnly(w, h));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error.find("refused"), std::string::npos) << result.error;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with these words: the size was accepted and the missing data is what failed.
    EXPECT_EQ(result.error.rfind("PNG data: ", 0), 0u) << result.error;
  }
}

TEST_F(ImageCodecTest, PngHeaderClaimingNoPixelsIsRefused) {
  for (auto [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 10}, {10, 0}}) {
    ImageResult result = ImageCodec::DecodePng(PngHeaderOnly(w, h));
    EXPECT_FALSE(result);
    // The complaint must be about the header, not about the data that is missing as well.
    EXPECT_EQ(result.error.rfind("PNG header", 0), 0u) << result.error;
  }
}

// A real JPEG with its frame header's size rewritten.
Bytes JpegClaiming(int width, int height) {
  Bytes jpeg = RedOverBlueJpeg();
  // The bound keeps i + 8, the last byte written, inside the file.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: FF C0, length, precision, height, width
      // Two bytes of marker, two of length and one of precision put the height at i + 5, ahead of
      // the width. Both are big-endian 16-bit numbers: 9000 is 0x2328 and is written as 23 28.
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  // Fails the calling test with a clear reason if the file had no baseline header, instead of
  // leaving it to check an unchanged picture.
  ADD_FAILURE() << "no SOF0 marker";
  return jpeg;
}

TEST_F(ImageCodecTest, JpegHeaderClaimingTooManyPixelsIsRefusedBeforeAllocating) {
  struct Case {
    int width, height;
  };
  // Too wide, too high, and both at once; 60000 still fits the 16 bits a JPEG has for a side.
  for (const Case& c : std::vector<Case>{{9000, 8}, {16, 9000}, {60000, 60000}}) {
    ImageResult result = ImageCodec::Decode(JpegClaiming(c.width, c.height));
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("JPEG header claims " + std::to_string(c.width) + " x " + std::to_string(c.height)),
              std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("refused before allocating pixel memory"), std::string::npos) << result.error;
  }
  // The patch itself is sound: the same file at its real size still decodes.
  EXPECT_TRUE(ImageCodec::Decode(JpegClaiming(16, 8)));
}

// The caller's pixel cap (the board's tile limit) is checked from the header too, so a
// picture the board could not hold costs no pixel memory; the result says it was the
// size, not a broken file.
TEST_F(ImageCodecTest, AHeaderOverTheCallersPixelCapIsRefusedBeforeAllocating) {
  // 16777216, the number the message below has to quote.
  const uint64_t cap = 4096 * 4096;
  // Sides of 4097 and 8192 are within the decoder's own limit, as the test of 8192 x 1 shows, so
  // it is the caller's cap that refuses these.
  for (auto [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{4097, 4096}, {4096, 4097}, {8192, 8192}}) {
    ImageResult result = ImageCodec::DecodePng(PngHeaderOnly(w, h), cap);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.tooLarge);
    EXPECT_NE(result.error.find("more than the 16777216 allowed; refused before allocating pixel memory"),
              std::string::npos)
        << result.error;
  }
  // 4096² itself passes the check (and fails later, for want of data).
  ImageResult atCap = ImageCodec::DecodePng(PngHeaderOnly(4096, 4096), cap);
  // Decoding fails here too, but for want of data, and the flag must stay false so that a caller
  // can tell the two reasons apart.
  EXPECT_FALSE(atCap.tooLarge);
  EXPECT_EQ(atCap.error.rfind("PNG data: ", 0), 0u) << atCap.error;

  // 16 x 8 is 128 pixels, so a cap of 127 is one too few and the 128 used below is just enough:
  // the cap itself is allowed.
  ImageResult jpeg = ImageCodec::Decode(RedOverBlueJpeg(), 16 * 8 - 1);
  EXPECT_TRUE(jpeg.tooLarge);
  EXPECT_NE(jpeg.error.find("JPEG header claims 16 x 8 pixels, more than the 127 allowed"), std::string::npos)
      << jpeg.error;
  EXPECT_TRUE(ImageCodec::Decode(RedOverBlueJpeg(), 16 * 8));
}

TEST_F(ImageCodecTest, JpegHeaderClaimingNoRowsFails) {
  // The width is the real one, so the height of 0 is the one thing wrong with the file.
  ImageResult result = ImageCodec::Decode(JpegClaiming(16, 0));
  EXPECT_FALSE(result);
  EXPECT_FALSE(result.error.empty());
}

// --- Files --------------------------------------------------------------------------

class ImageFileTest : public ImageCodecTest {
 protected:
  // The base runs first, so the log is already quiet and empty when the folder is made.
  void SetUp() override {
    ImageCodecTest::SetUp();
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    folder_ = fs::path(::testing::TempDir()) / ("image_codec_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same number may have left its folder behind, and a stray file
    // would upset the test that counts the entries.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    ImageCodecTest::TearDown();
  }
  // Only joins the names and creates nothing, so it also serves for files that are meant to be
  // absent.
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  static void Write(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the test goes on to load it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Read(const std::string& path) {
    // A file that cannot be opened reads as empty, so a picture lost in a failed save would show
    // as a difference from what was read before.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

TEST_F(ImageFileTest, SavedPngLoadsBackTheSameAndLeavesNoTemporaryFile) {
  const std::string path = PathOf("colorImage_c1.png");
  const Texture original = Pattern(6, 4);
  ASSERT_TRUE(ImageCodec::SavePng(path, original));
  ImageResult loaded = ImageCodec::LoadFile(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(loaded.texture->GetPixels32(), original.GetPixels32());
  // One entry in the folder is the picture itself, so anything written on the way there has been
  // renamed or removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ImageFileTest, SavingReplacesAnOlderFile) {
  const std::string path = PathOf("picture.png");
  ASSERT_TRUE(ImageCodec::SavePng(path, Pattern(2, 2)));
  // A different shape, so neither leftover bytes nor the old picture could pass for the new one.
  ASSERT_TRUE(ImageCodec::SavePng(path, Pattern(3, 1)));
  ImageResult loaded = ImageCodec::LoadFile(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(loaded.texture->GetPixels32(), Pattern(3, 1).GetPixels32());
}

TEST_F(ImageFileTest, FailedSaveKeepsWhatWasSaved) {
  const std::string path = PathOf("picture.png");
  ASSERT_TRUE(ImageCodec::SavePng(path, Pattern(2, 2)));
  const Bytes before = Read(path);
  EXPECT_FALSE(ImageCodec::SavePng(path, Texture()));
  // Byte for byte the old file: a save that emptied the target before finding it had nothing to
  // write would fail here.
  EXPECT_EQ(Read(path), before);
  EXPECT_TRUE(Log::Contains("Couldn't save image: " + path + ": the texture is empty"));
  // The fixture cleared the log, so one line also means that the successful save before it logged
  // nothing.
  EXPECT_EQ(Log::Lines().size(), 1u);

  // A missing folder is not created on the way, and an empty path is refused just the same.
  EXPECT_FALSE(ImageCodec::SavePng(PathOf("missing/picture.png"), Pattern(2, 2)));
  EXPECT_FALSE(ImageCodec::SavePng("", Pattern(2, 2)));
}

TEST_F(ImageFileTest, LoadsAJpegFileByItsContentNotItsName) {
  const std::string path = PathOf("served.png");
  // JPEG bytes under a name that ends in .png, which must not send them to the PNG decoder.
  Write(path, RedOverBlueJpeg());
  ImageResult loaded = ImageCodec::LoadFile(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(loaded.texture->width(), 16);
}

TEST_F(ImageFileTest, UnreadableOrUndecodableFilesFailWithOneLine) {
  const std::string garbage = PathOf("garbage.png");
  Write(garbage, {1, 2, 3, 4, 5});
  const std::string empty = PathOf("empty.png");
  Write(empty, {});
  struct Case {
    std::string path, logged;
  };
  // The first two cannot be read at all, one being absent and the other a folder. The last two are
  // read and then fail to decode, the empty file among them, so the log tells a missing picture
  // from a broken one.
  for (const Case& c : std::vector<Case>{{PathOf("absent.png"), "Couldn't read image: " + PathOf("absent.png")},
                                         {folder_.string(), "Couldn't read image: " + folder_.string()},
                                         {garbage, "Couldn't decode image: " + garbage},
                                         {empty, "Couldn't decode image: " + empty}}) {
    Log::ClearCaptured();
    ImageResult result = ImageCodec::LoadFile(c.path);
    EXPECT_FALSE(result) << c.path;
    EXPECT_FALSE(result.error.empty()) << c.path;
    // Counts all lines, not just matching ones, so reading and decoding must not each report the
    // same failure.
    EXPECT_EQ(Log::Lines().size(), 1u) << c.path;
    EXPECT_TRUE(Log::Contains(c.logged)) << c.path;
  }
}

}  // namespace
}  // namespace tesserae
