// The time-lapse GIF: frames in recorded order, the last one the finished picture,
// and frame count and duration within bounds whatever the picture's size.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "engine/picture_scan.h"
#include "engine/texture.h"
#include "services/time_lapse_gif.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::vector<Color32>> frames;  // composited, top row first
  std::vector<int> delays;                   // centiseconds
};

// Feeds giflib from memory: UserData points at a pair of buffer and read offset, and each call
// moves the offset on by what it copied. Near the end it returns fewer bytes than asked, and 0
// once the buffer is used up.
int ReadFromVector(GifFileType* gif, GifByteType* buf, int n) {
  auto* src = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(gif->UserData);
  int k = static_cast<int>(std::min<size_t>(n, src->first->size() - src->second));
  std::memcpy(buf, src->first->data() + src->second, static_cast<size_t>(k));
  src->second += static_cast<size_t>(k);
  return k;
}

// Plays the GIF as a viewer would, painting each image over what the earlier ones left on one
// canvas and keeping a full copy after each. Disposal modes are not applied, so the tests expect
// frames that build on one another.
Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  std::pair<const std::vector<uint8_t>*, size_t> src{&bytes, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, ReadFromVector, &err);
  EXPECT_NE(gif, nullptr);
  if (!gif) return d;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  std::vector<Color32> canvas(static_cast<size_t>(d.width) * d.height);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& im = gif->SavedImages[i];
    GraphicsControlBlock gcb{};
    // For an image without a control block giflib sets the transparent index to -1, which no
    // raster byte can equal, so every pixel of it is drawn.
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < im.ImageDesc.Height; ++y)
      for (int x = 0; x < im.ImageDesc.Width; ++x) {
        int c = im.RasterBits[y * im.ImageDesc.Width + x];
        // A transparent index means unchanged: the canvas keeps the pixel of the frame before, so
        // an image may hold just its changes.
        if (c == gcb.TransparentColor) continue;
        GifColorType g = map->Colors[c];
        canvas[static_cast<size_t>(im.ImageDesc.Top + y) * d.width + im.ImageDesc.Left + x] = {g.Red, g.Green, g.Blue,
                                                                                               255};
      }
    d.frames.push_back(canvas);
    d.delays.push_back(gcb.DelayTime);
  }
  DGifCloseFile(gif, &err);
  return d;
}

// Pixel (x, y) of a picture (row 0 at the bottom) in a decoded frame at `scale`.
Color32 At(const Decoded& d, size_t frame, int x, int y, int size, int scale) {
  // Reads the top left pixel of the enlarged block. With size 3, y = 0 is the bottom row and
  // starts at decoded row 2 * scale.
  return d.frames[frame][static_cast<size_t>((size - 1 - y) * scale) * d.width + x * scale];
}

TEST(TimeLapseGifTest, PlaysThePaintsInOrderAndEndsOnTheFinishedPicture) {
  auto color = MakePicture({
      "ab.",
      "cWa",
      "bbc",
  });
  auto gray = MakeGray(*color);
  PictureScan scan(*color);
  // Two of the nine cells are left out of the scan, so tile numbers run from 0 to 6. The entries
  // of `order` are such numbers.
  ASSERT_EQ(scan.pixels.size(), 7u);
  // Tile 3 was painted before recording began; the rest in this order.
  std::vector<uint32_t> order{6, 0, 2, 1, 5, 4};
  TimeLapseGif::Input in = TimeLapseGif::FromRecording(*color, gray.get(), order);
  std::string error;
  std::vector<uint8_t> gif = TimeLapseGif::Encode(in, error);
  ASSERT_FALSE(gif.empty()) << error;
  Decoded d = Decode(gif);
  const int scale = TimeLapseGif::Scale(3);
  EXPECT_EQ(d.width, 3 * scale);
  // Frame 0 shows the state before the first recorded paint, then each of the six paints adds one
  // frame, seven in all.
  ASSERT_EQ(d.frames.size(), order.size() + 1);

  // A tile counts as painted when its sample has the finished colour, so an unpainted tile must be
  // drawn in some other colour for the test to tell them apart.
  auto painted = [&](size_t frame, size_t tile) {
    return At(d, frame, scan.X(tile), scan.Y(tile), 3, scale) == color->GetPixel32(scan.X(tile), scan.Y(tile));
  };
  for (size_t f = 0; f < d.frames.size(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(painted(f, 3));
    // Paint k first shows in frame k + 1: tile 6 (k = 0) from frame 1 on, tile 4 (k = 5) only in
    // frame 6.
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(painted(f, order[k]), k < f) << "paint " << k;
  }
  // The last frame is the finished picture, pixel for pixel, enlarged.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      Color32 c = color->GetPixel32(x, y);
      if (c.a == 0) continue;
      for (int sy = 0; sy < scale; ++sy)
        for (int sx = 0; sx < scale; ++sx)
          EXPECT_EQ(d.frames.back()[static_cast<size_t>((2 - y) * scale + sy) * d.width + x * scale + sx], c);
    }
  EXPECT_EQ(std::accumulate(d.delays.begin(), d.delays.end(), 0), TimeLapseGif::kTotalCentiseconds);
}

TEST(TimeLapseGifTest, ABigPictureStaysWithinFramesAndFiveSeconds) {
  const int size = 1024;
  auto color = Texture::Create(size, size);
  std::vector<Color32> px(static_cast<size_t>(size) * size);
  // 37 reds times 5 greens make 185 colours. That fits a GIF table of 256, so the last frame can
  // be compared exactly below.
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = {static_cast<uint8_t>(i % 37 * 6), static_cast<uint8_t>(i / 1024 % 5 * 50), 90, 255};
  color->SetPixels32(px);
  PictureScan scan(*color);
  std::vector<uint32_t> order(scan.pixels.size());
  std::iota(order.begin(), order.end(), 0u);
  // A fixed seed gives the same shuffled order on every run, so a failure can be repeated.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  TimeLapseGif::Input in = TimeLapseGif::FromRecording(*color, nullptr, order);
  std::string error;
  std::vector<uint8_t> gif = TimeLapseGif::Encode(in, error);
  ASSERT_FALSE(gif.empty()) << error;
  Decoded d = Decode(gif);
  // The width equals the picture's, so the scale is 1 and the pixel check below needs no scale
  // factor.
  EXPECT_EQ(d.width, size);
  EXPECT_LE(d.frames.size(), static_cast<size_t>(TimeLapseGif::kMaxFrames));
  EXPECT_GE(d.frames.size(), 60u);
  int total = std::accumulate(d.delays.begin(), d.delays.end(), 0);
  EXPECT_GE(total, 450);
  EXPECT_LE(total, 550);
  // Many viewers slow down a delay of 0 or 1 centiseconds, which would stretch the playing time.
  for (int delay : d.delays) EXPECT_GE(delay, 2);
  // 4099 is four rows of 1024 plus 3, so the 256 samples move through the columns as well as the
  // rows.
  for (size_t i = 0; i < px.size(); i += 4099) {
    int x = static_cast<int>(i % size), y = static_cast<int>(i / size);
    ASSERT_EQ(d.frames.back()[static_cast<size_t>(size - 1 - y) * size + x], px[i]) << x << ", " << y;
  }
}

TEST(TimeLapseGifTest, FramePlanAndDelays) {
  struct Case {
    size_t paints;
    size_t frames;
  };
  // Up to 119 paints each gets a frame of its own after the starting one; a million share the same
  // 120. With no paints the plan is still two frames, both at 0, which is why the order check
  // allows repeats.
  for (Case c : std::vector<Case>{{0, 2}, {1, 2}, {5, 6}, {119, 120}, {1000000, 120}}) {
    auto plan = TimeLapseGif::FramePlan(c.paints);
    ASSERT_EQ(plan.size(), c.frames) << c.paints;
    EXPECT_EQ(plan.front(), 0u);
    EXPECT_EQ(plan.back(), c.paints);
    EXPECT_TRUE(std::is_sorted(plan.begin(), plan.end()));
    auto delays = TimeLapseGif::FrameDelays(static_cast<int>(plan.size()));
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 500);
  }
  // The enlarged sides come to 480, 500 and 1024 pixels: small pictures grow by a whole factor and
  // a big one keeps its size.
  EXPECT_EQ(TimeLapseGif::Scale(16), 30);
  EXPECT_EQ(TimeLapseGif::Scale(100), 5);
  EXPECT_EQ(TimeLapseGif::Scale(1024), 1);
}

TEST(TimeLapseGifTest, ManyColoursFallBackToACubeAndStillEncode) {
  auto color = MakeManyColours(600, 32);
  PictureScan scan(*color);
  std::vector<uint32_t> order(scan.pixels.size());
  std::iota(order.begin(), order.end(), 0u);
  std::string error;
  auto gif = TimeLapseGif::Encode(TimeLapseGif::FromRecording(*color, nullptr, order), error);
  ASSERT_FALSE(gif.empty()) << error;
  // A GIF colour table holds at most 256 entries, so too many colours must cost exactness and
  // leave a log entry, not make the encoding fail.
  EXPECT_TRUE(Log::Contains("more than 256 colours"));
  EXPECT_EQ(Decode(gif).frames.size(), 120u);
}

}  // namespace
}  // namespace tesserae::testing
