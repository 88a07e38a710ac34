/*
 * Follows a photo through the create screen: it is picked or loaded, shrunk to a short side of
 * 200, cropped by zoom and drag, reduced to a colour grid by the slider, turned grey for the
 * preview, and finally merged, saved and handed to the board. The tests drive the manager directly
 * and read its public textures. A photo must be loaded before the other controls have an effect.
 * Slider moves and drags rebuild the textures at once, while a zoom waits for the next frame, so
 * tests step a frame before looking at a zoomed crop. Hiding and showing the screen drops the
 * photo.
 */
#include "create/create_manager.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "create/color_merger.h"
#include "create/create_fixture.h"
#include "engine/player_prefs.h"
#include "engine/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "services/cutils.h"

namespace tesserae::testing {
namespace {

namespace fs = std::filesystem;

using CreateManagerTest = CreateFixture;

// ------------------------------------------------------------------ loading a photo

struct Placement {
  // The photo's size before it is resized.
  int width, height;
  CreateManager::Size resized;
  // Where the photo's lower-left corner lies relative to the frame's, in units of one resized
  // pixel at scale 1. It is zero or negative, since the photo has to cover the frame.
  Vec2 position;
  int firstColumn, firstRow;  // where the first crop starts in the resized photo
};

// For 3000 × 4000 the long side becomes 4000 × 200 / 3000 = 266.7, so 267. That is 67 more than
// the frame, and half of it, cut to 33, is hidden below, so the first crop starts at row 33.
TEST_F(CreateManagerTest, APhotoIsResizedToAShortSideOf200AndCentredOnItsLongAxis) {
  const Placement cases[] = {
      {1000, 1000, {200, 200}, {0, 0}, 0, 0},
      {3000, 4000, {200, 267}, {0, -33}, 0, 33},
      {4000, 3000, {267, 200}, {-33, 0}, 33, 0},
  };
  // The screen stays active between cases, so each photo after the first is loaded over the
  // previous one and stale sizes or positions would show.
  for (const Placement& p : cases) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height));
    auto photo = PatternTexture(p.width, p.height);
    const auto before = photo->version();
    Open(photo);
    EXPECT_EQ(photo->version(), before) << "the picked texture itself is left alone";
    ASSERT_NE(manager->imageTexture, nullptr);
    EXPECT_EQ(manager->imageTexture->width(), p.resized.width);
    EXPECT_EQ(manager->imageTexture->height(), p.resized.height);
    // Despite its name this is the resized width. It is the row stride of `imageColors`, which
    // CropMatchesPhoto relies on to find a pixel.
    EXPECT_EQ(manager->originalWidth, p.resized.width);
    EXPECT_EQ(manager->imageColors.size(), static_cast<size_t>(p.resized.width * p.resized.height));
    EXPECT_EQ(Position(), p.position);
    const Rect shown = manager->image->transform().rect();
    EXPECT_EQ(shown.width, p.resized.width) << "native size: one unit a pixel";
    EXPECT_EQ(shown.height, p.resized.height);
    ASSERT_NE(manager->frameTexture, nullptr);
    EXPECT_EQ(manager->frameTexture->width(), 200);
    EXPECT_EQ(manager->frameTexture->height(), 200);
    EXPECT_TRUE(CropMatchesPhoto(p.firstColumn, p.firstRow));
    EXPECT_TRUE(manager->applyButton->interactable);
  }
}

// The two half cases work as a pair: rounding halves up would give 213 for the first, and
// truncating would give 237 for the second. Only rounding to even gives both 212 and 238.
TEST_F(CreateManagerTest, ResizedSizesRoundHalvesToEven) {
  EXPECT_EQ(CreateManager::ResizedSize(3000, 4000), (CreateManager::Size{200, 267}));
  // 17/16 and 19/16 are exact in float: 212.5 → 212 and 237.5 → 238.
  EXPECT_EQ(CreateManager::ResizedSize(16, 17), (CreateManager::Size{200, 212}));
  EXPECT_EQ(CreateManager::ResizedSize(19, 16), (CreateManager::Size{238, 200}));
  // A zero side has no ratio to scale by, so the result is a default Size.
  EXPECT_EQ(CreateManager::ResizedSize(0, 10), (CreateManager::Size{}));
}

TEST_F(CreateManagerTest, LoadOpensTheScenesTestPictureWithoutChangingIt) {
  screen->SetActive(true);
  ASSERT_NE(manager->testTexture, nullptr);
  const int w = manager->testTexture->width(), h = manager->testTexture->height();
  // Goes through the same resize as a picked photo, which must work on a copy because the scene
  // keeps using its test picture.
  manager->Load();
  ASSERT_NE(manager->imageTexture, nullptr);
  EXPECT_EQ(manager->imageTexture->width(), 200);
  EXPECT_EQ(manager->testTexture->width(), w);
  EXPECT_EQ(manager->testTexture->height(), h);
}

// Bringing the one-pixel side up to 200 would make the other side 100 × 200 = 20,000 pixels long.
// The refusal has to leave no half-loaded photo and keep the apply button off.
TEST_F(CreateManagerTest, APhotoTooNarrowToFrameIsRefused) {
  screen->SetActive(true);
  // 200 × 100 = 20,000 pixels would be over the texture limit.
  EXPECT_FALSE(manager->LoadImage(Texture::Create(1, 100)));
  EXPECT_EQ(manager->imageTexture, nullptr);
  EXPECT_FALSE(manager->LoadImage(nullptr));
  EXPECT_FALSE(manager->applyButton->interactable);
}

// ------------------------------------------------------------------ zoom

TEST_F(CreateManagerTest, TheElevenZoomLevelsCropTheListedSizes) {
  // Each size is 200 divided by the scale and rounded: 200 / 1.2 = 166.7 gives 167, and 200 / 3 =
  // 66.7 gives 67.
  const int sizes[] = {200, 167, 143, 125, 111, 100, 91, 83, 77, 71, 67};
  float scale = 1;
  for (int s : sizes) {
    EXPECT_EQ(CreateManager::CropSize(scale), s) << "scale " << scale;
    // Adding the step again and again, instead of multiplying it, lets float error build up, and
    // the sizes must hold in spite of it.
    scale += CreateManager::kZoomStep;
  }
  Open(PatternTexture(600, 600));
  // The size is checked before zooming, so entry k belongs to k zoom-ins. The zoom in the last
  // round is already at the limit and its result is not looked at.
  for (size_t k = 0; k < std::size(sizes); ++k) {
    EXPECT_EQ(manager->frameTexture->width(), sizes[k]) << "after " << k << " zoom-ins";
    manager->Zoom(true);
    hw.Frames(1);
  }
}

TEST_F(CreateManagerTest, ZoomStopsAtItsLimitsAndTenStepsOutReturnExactlyToOne) {
  Open(PatternTexture(400, 400));
  manager->Zoom(false);
  EXPECT_EQ(manager->scale, 1.0f);
  EXPECT_EQ(Position(), (Vec2{0, 0}));
  for (int i = 0; i < 10; ++i) manager->Zoom(true);
  EXPECT_NEAR(manager->scale, 3.0f, 1e-5f);
  const float top = manager->scale;
  const Vec2 topPosition = Position();
  // An eleventh step must leave the position alone too. Zooming also moves the photo, so a step
  // that stopped only the scale would still make it creep.
  manager->Zoom(true);
  EXPECT_EQ(manager->scale, top);
  EXPECT_EQ(Position(), topPosition);
  for (int i = 0; i < 10; ++i) manager->Zoom(false);
  // Compared exactly on purpose: adding and then subtracting a float step ten times need not
  // return to the start, and any remainder would keep the photo slightly off its original size.
  EXPECT_EQ(manager->scale, 1.0f);
  hw.Frames(1);
  EXPECT_EQ(manager->frameTexture->width(), 200);
}

TEST_F(CreateManagerTest, ZoomGrowsThePhotoAboutFrameSpacePoint150AndRebuildsOnTheNextFrame) {
  Open(PatternTexture(200, 200));
  // Holding this pointer keeps the old crop alive, so the new texture cannot reuse its address and
  // the later comparison is reliable.
  const auto crop = manager->frameTexture;
  manager->Zoom(true);
  Transform& t = manager->image->transform();
  // (150 − 0) × (1 − 1.2) = −30 on both axes; the pivot is back at the corner.
  EXPECT_NEAR(Position().x, -30, 1e-3);
  EXPECT_NEAR(Position().y, -30, 1e-3);
  // Position is measured from the pivot, so a pivot left elsewhere would change the meaning of the
  // offsets that the crop is computed from.
  EXPECT_EQ(t.pivot, (Vec2{0, 0}));
  EXPECT_EQ(t.localScale().x, manager->scale);
  EXPECT_EQ(t.localScale().y, manager->scale);
  EXPECT_EQ(manager->frameTexture, crop) << "the rebuild waits for the next frame";
  hw.Frames(1);
  ASSERT_NE(manager->frameTexture, crop);
  // 200 / 1.2 = 166.7, rounded.
  EXPECT_EQ(manager->frameTexture->width(), 167);
  EXPECT_TRUE(CropMatchesPhoto(25, 25));  // round(30 / 1.2)
}

// With the photo 300 × 200 at scale 2, the pivot moves 0.25 × 300 × 2 = 150 right and 0.75 × 200 ×
// 2 = 300 up. The anchored position must move by the same amounts for the rectangle to stay put.
// Unequal fractions and a scale other than 1 expose swapped axes or a forgotten scale.
TEST_F(CreateManagerTest, SetPivotKeepsTheRectWhereItIs) {
  Open(PatternTexture(300, 200));
  manager->scale = 2;
  Transform& t = manager->image->transform();
  t.SetLocalScale({2, 2, 1});
  t.anchoredPosition = {-100, -50};
  const Rect before = t.WorldRect();
  manager->SetPivot(&t, {0.25f, 0.75f});
  EXPECT_EQ(t.pivot, (Vec2{0.25f, 0.75f}));
  const Rect after = t.WorldRect();
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.y, before.y, 1e-3);
  manager->SetPivot(nullptr, {0, 0});  // a missing rect is ignored
}

// ------------------------------------------------------------------ the crop stays inside the photo

TEST_F(CreateManagerTest, AZoomOutThatWouldUncoverTheFrameIsClampedSoTheCropStaysInside) {
  Open(PatternTexture(200, 200));
  for (int i = 0; i < 5; ++i) manager->Zoom(true);  // scale 2: the photo is 400 wide
  // Runs the rebuild still due from the zoom-ins, so the crop checked below comes from the
  // zoom-out.
  hw.Frames(1);
  manager->image->transform().anchoredPosition = {-200, -200};  // the far corner
  // At scale 1.8 the photo is 360 wide, so 200 − 360 = −160 is the lowest position that covers the
  // frame. Left at −165 the crop would start at round(165 / 1.8) = 92 and end at 92 + 111 = 203,
  // beyond the 200 columns there are.
  manager->Zoom(false);
  // About (150, 150): 150 − 350 × 1.8 / 2 = −165, past the −160 that still covers.
  EXPECT_NEAR(Position().x, -160, 1e-3);
  EXPECT_NEAR(Position().y, -160, 1e-3);
  hw.Frames(1);
  ASSERT_EQ(manager->frameTexture->width(), 111);
  EXPECT_TRUE(CropMatchesPhoto(89, 89));  // round(160 / 1.8) + 111 = 200: the last column
}

TEST_F(CreateManagerTest, DragsMoveThePhotoAndStopAtTheFramesEdges) {
  Open(PatternTexture(3000, 4000));  // 200 × 267 at (0, −33)
  const Rect frame = manager->image->transform().parent()->WorldRect();
  // World y grows upwards and pointer y downwards, hence the subtraction from the canvas height of
  // 1920.
  const float cx = frame.center().x, cy = 1920 - frame.center().y;  // screen, from the top
  // The frame is 800 pixels for 200 units: 4 pixels a unit, so 80 pixels up is 20
  // units up (the move that passes the drag threshold counts too).
  hw.Drag(cx, cy, cx, cy - 80, 8);
  EXPECT_NEAR(Position().y, -33 + 20, 1e-3);
  EXPECT_NEAR(Position().x, 0, 1e-3);
  // The crop starts where the frame's lower edge cuts the photo: a position of −13 hides 13 rows.
  EXPECT_TRUE(CropMatchesPhoto(0, 13));
  // Far up and right: the photo's lower-left corner cannot pass the frame's.
  hw.Drag(cx, cy, cx + 600, cy - 600, 6);
  // At scale 1 this photo is exactly as wide as the frame, so x has no room to move in either
  // direction.
  EXPECT_EQ(Position(), (Vec2{0, 0}));
  EXPECT_TRUE(CropMatchesPhoto(0, 0));
  // Far down and left: its top-right corner cannot pass the frame's either.
  hw.Drag(cx, cy, cx - 900, cy + 900, 6);
  // The lowest y is the frame's height less the photo's, 200 − 267 = −67.
  EXPECT_EQ(Position(), (Vec2{0, -67}));
  EXPECT_TRUE(CropMatchesPhoto(0, 67));
}

// The screen is showing but holds no photo, so each handler must return before it touches a
// texture.
TEST_F(CreateManagerTest, InputWithoutAPhotoIsIgnored) {
  screen->SetActive(true);
  manager->Zoom(true);
  PointerEventData e;
  manager->OnDrag(e);
  manager->OnSliderChanged();
  manager->UpdateTexture();
  // Gives a rebuild that Zoom might have scheduled the chance to run; without these frames it
  // would go unnoticed.
  hw.Frames(2);
  EXPECT_EQ(manager->scale, 1.0f);
  EXPECT_EQ(manager->frameTexture, nullptr);
  EXPECT_EQ(manager->graySprite, nullptr);
}

// ------------------------------------------------------------------ pixel size and grey

TEST_F(CreateManagerTest, TheSliderSetsTheGridAndADivisorOfOneSkipsTheDownscale) {
  Open(PatternTexture(200, 200));
  Slider* s = manager->slider;
  // The divisor formula relies on this sum: it turns the slider round, so that the highest value
  // gives divisor 1 and the finest grid.
  ASSERT_EQ(s->minValue + s->maxValue, 11);  // divisor = 11 − value
  EXPECT_EQ(manager->colorTexture->width(), 40) << "the middle: divisor 5";
  struct Case {
    float value;
    int grid;
  };
  // The divisors are 1, 2, 5 and 10, so a crop of 200 gives grids of 200, 100, 40 and 20.
  for (const Case c : {Case{10, 200}, Case{9, 100}, Case{6, 40}, Case{1, 20}}) {
    // No frame is stepped here: setting the value rebuilds the grid before the call returns.
    s->SetValue(c.value);
    EXPECT_EQ(manager->colorTexture->width(), c.grid) << "value " << c.value;
    EXPECT_EQ(manager->colorTexture->height(), c.grid);
    EXPECT_EQ(manager->grayTexture->width(), c.grid);
    EXPECT_EQ(manager->colorTextureColors.size(), static_cast<size_t>(c.grid * c.grid));
    EXPECT_EQ(manager->preview->sprite, manager->graySprite);
  }
  s->SetValue(10);
  // Pixel for pixel equal, which resampling, even to the same size, might not give.
  EXPECT_EQ(manager->colorTexture->GetPixels32(), manager->frameTexture->GetPixels32());
  // Point filtering keeps the grid's cells hard-edged when the small texture is drawn larger.
  EXPECT_EQ(manager->grayTexture->filterMode, FilterMode::Point);
}

TEST_F(CreateManagerTest, GridSizesTruncateAndStayWithinTheCrop) {
  EXPECT_EQ(CreateManager::GridSize(67, 10), 6);
  EXPECT_EQ(CreateManager::GridSize(200, 1), 200);
  EXPECT_EQ(CreateManager::GridSize(200, 3), 66);
  // 5 / 10 truncates to zero, which is raised to 1 because a texture needs at least one pixel.
  EXPECT_EQ(CreateManager::GridSize(5, 10), 1);
  EXPECT_EQ(CreateManager::GridSize(200, 0.5f), 200);
  // The answer is 200 and not 1, so a divisor below one means no reduction at all; clamping the
  // negative quotient would have given the smallest grid.
  EXPECT_EQ(CreateManager::GridSize(200, -2), 200);
}

TEST_F(CreateManagerTest, GreyIsTheLumaOfTheColourAndTransparentBlackStaysTransparent) {
  struct Case {
    Color32 in, out;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{255, 0, 0, 128}, {76, 76, 76, 255}},  // 0.299 × 255 = 76.2; the alpha is dropped
      {{0, 0, 0, 1}, {0, 0, 0, 255}},         // only exactly transparent black stays clear
      {{255, 255, 255, 255}, {255, 255, 255, 255}},
      {{0, 255, 0, 255}, {150, 150, 150, 255}},  // 149.7
      {{0, 0, 255, 0}, {29, 29, 29, 255}},       // 29.07
  };
  for (const Case& c : cases) EXPECT_EQ(CreateManager::Gray(c.in), c.out);

  // And through the preview.
  std::vector<Color32> pixels(200 * 200, Color32{0, 0, 0, 0});
  // Column 1 of row 0, the only pixel that is not clear.
  pixels[1] = {255, 0, 0, 128};
  Open(Texture::FromPixels(200, 200, pixels));
  // Divisor 1 keeps the grid at one cell a pixel. A larger one would blend the red pixel with its
  // clear neighbours, and the exact values below would be lost.
  manager->slider->SetValue(10);
  EXPECT_EQ(manager->grayTexture->GetPixel32(0, 0), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(manager->grayTexture->GetPixel32(1, 0), (Color32{76, 76, 76, 255}));
}

// The distance is the sum of the three channel differences: 30 + 20 + 10 = 60 is still similar, 31
// + 20 + 10 = 61 is not.
TEST_F(CreateManagerTest, IsColorSimilarAllowsSixtyAndIgnoresAlpha) {
  EXPECT_TRUE(CreateManager::IsColorSimilar({100, 100, 100, 255}, {130, 120, 110, 0}));     // 60
  EXPECT_FALSE(CreateManager::IsColorSimilar({100, 100, 100, 255}, {131, 120, 110, 255}));  // 61
  EXPECT_TRUE(CreateManager::IsColorSimilar({0, 0, 0, 0}, {0, 0, 0, 255}));
}

// ------------------------------------------------------------------ reset and memory

TEST_F(CreateManagerTest, ShowingTheScreenAgainResetsIt) {
  Open(PatternTexture(300, 400));
  // Leaves a rebuild pending on purpose, since no frame runs before the screen is hidden.
  manager->Zoom(true);
  manager->slider->SetValue(1);
  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(manager->imageTexture, nullptr);
  EXPECT_FALSE(manager->applyButton->interactable);
  EXPECT_EQ(manager->image->sprite, nullptr);
  EXPECT_EQ(manager->preview->sprite, nullptr);
  // An image with no sprite would be drawn as a plain white rectangle, so clearing the sprite
  // alone is not enough.
  EXPECT_FALSE(manager->image->enabled()) << "no white square where the photo was";
  EXPECT_EQ(manager->scale, 1.0f);
  EXPECT_EQ(manager->image->transform().localScale().x, 1.0f);
  // The middle of a range from 1 to 10 is 5.5, which the slider rounds to 6; that is divisor 5
  // again.
  EXPECT_EQ(manager->slider->value(), 6);  // 5.5, a whole-number slider
  // The zoom's rebuild, due on the next frame, died with the hidden screen.
  hw.Frames(2);
  // A rebuild that outlived the reset would have made a crop from a photo that is gone.
  EXPECT_EQ(manager->frameTexture, nullptr);
}

TEST_F(CreateManagerTest, TexturesReplacedByRebuildsAreReleased) {
  Open(PatternTexture(1200, 1600));
  // At scale 3 the photo is far larger than the frame, which gives the drags below room to move.
  for (int i = 0; i < 10; ++i) manager->Zoom(true);
  hw.Frames(1);
  std::vector<std::weak_ptr<Texture>> textures;
  std::vector<std::weak_ptr<Sprite>> sprites;
  // Weak pointers note what existed without keeping it alive, so whatever survives is held by
  // someone else.
  auto record = [&] {
    textures.push_back(manager->frameTexture);
    textures.push_back(manager->colorTexture);
    textures.push_back(manager->grayTexture);
    sprites.push_back(manager->graySprite);
  };
  // A minute of dragging at 60 events a second, with the slider moved now and then.
  PointerEventData e;
  for (int i = 0; i < 3600; ++i) {
    Transform& t = manager->image->transform();
    // The photo is moved by hand because the event is empty; OnDrag then keeps it within bounds
    // and rebuilds. The directions flip after 100 and 70 events, so the path does not simply run
    // into one corner.
    t.anchoredPosition = t.anchoredPosition + Vec2{(i / 100) % 2 ? 3.0f : -3.0f, (i / 70) % 2 ? 2.0f : -2.0f};
    manager->OnDrag(e);
    record();
    if (i % 120 == 0) {
      // Steps through all ten slider values, three times over in the 3600 events.
      manager->slider->SetValue(static_cast<float>(1 + (i / 120) % 10));
      record();
    }
  }
  // Counts entries, not distinct objects. A texture reused by two events would be counted twice,
  // so a result of three also shows that the last drag replaced all three textures.
  auto alive = [](const auto& list) {
    size_t n = 0;
    for (const auto& w : list) n += !w.expired();
    return n;
  };
  EXPECT_EQ(alive(textures), 3u) << "only the current crop, colour grid and grey";
  EXPECT_EQ(alive(sprites), 1u);
  // One owner more would mean that something still holds on to the full photo after it should be
  // dropped.
  EXPECT_EQ(manager->imageTexture.use_count(), 2) << "the manager and the photo's sprite";

  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(alive(textures), 0u);
  EXPECT_EQ(alive(sprites), 0u);
}

// ------------------------------------------------------------------ picking

TEST_F(CreateManagerTest, APickedPngOpensTheScreenWithThePhoto) {
  const std::string path = WritePng("photo.png", *PatternTexture(300, 400));
  // Pick sets the answer, makes the request and polls once, so the result is complete when it
  // returns.
  Pick(path);
  EXPECT_TRUE(Log::Contains("Permission result: Granted"));
  EXPECT_TRUE(Log::Contains("Image path: " + path));
  EXPECT_FALSE(list->activeSelf());
  EXPECT_TRUE(screen->activeInHierarchy());
  ASSERT_NE(manager->imageTexture, nullptr);
  EXPECT_EQ(manager->imageTexture->height(), 267);
  EXPECT_TRUE(manager->applyButton->interactable);
  EXPECT_EQ(toast->shownMessage(), "");
}

// The screen is already showing when the second photo arrives, so the reset must not depend on the
// player having left it first.
TEST_F(CreateManagerTest, PickingAgainOnAnOpenScreenStartsOver) {
  Open(PatternTexture(200, 200));
  manager->Zoom(true);
  Pick(WritePng("photo.png", *PatternTexture(400, 300)));
  EXPECT_EQ(manager->scale, 1.0f);
  EXPECT_EQ(manager->imageTexture->width(), 267);
  EXPECT_EQ(manager->image->transform().localScale().x, 1.0f);
}

// An empty answer means the player backed out. It is logged like a path but is not a failed load,
// so no toast appears.
TEST_F(CreateManagerTest, ACancelledPickChangesNothing) {
  Pick("");
  EXPECT_TRUE(Log::Contains("Image path: "));
  EXPECT_FALSE(Log::Contains("Couldn't"));
  EXPECT_TRUE(list->activeSelf());
  EXPECT_FALSE(screen->activeSelf());
  EXPECT_EQ(manager->imageTexture, nullptr);
  EXPECT_EQ(toast->shownMessage(), "");
}

// Makes a flat grey JPEG in memory. The row pitch of 0 tells the library that rows are tightly
// packed. It allocates the output itself because `out` starts null, so the bytes are copied into
// the vector before tjFree releases them.
std::vector<unsigned char> EncodeJpeg(int width, int height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 128);
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0), 0);
  std::vector<unsigned char> bytes(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return bytes;
}

TEST_F(CreateManagerTest, ANonImageOrBrokenFileShowsCouldntLoadTextureAndKeepsTheList) {
  const std::string dir = hw.dataDir();
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is handed out.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  };
  const auto jpeg = EncodeJpeg(64, 48);
  std::string png;
  {
    const auto encoded = ImageCodec::EncodePng(*PatternTexture(64, 64));
    png.assign(encoded.begin(), encoded.end());
  }
  // A folder with an image's name: the path exists but cannot be read as a file.
  fs::create_directories(dir + "/folder.png");
  const std::string paths[] = {
      write("notes.png", "just some text"),
      write("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + 20)),  // a JPEG's header alone
      write("cut.png", png.substr(0, png.size() / 2)),                 // a PNG cut short
      write("empty.png", ""),
      dir + "/missing.png",
      dir + "/folder.png",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    Log::ClearCaptured();
    Pick(path);
    EXPECT_TRUE(Log::Contains("Couldn't load texture from " + path));
    EXPECT_EQ(toast->shownMessage(), "Couldn't load texture");
    EXPECT_TRUE(list->activeSelf());
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_EQ(manager->imageTexture, nullptr);
    // Otherwise the message left from this path would satisfy the toast check for the next one,
    // even if no new toast appeared.
    hw.Seconds(3);  // the toast goes
  }
}

TEST_F(CreateManagerTest, AJpegIsReadByItsContentWhateverItsName) {
  const auto jpeg = EncodeJpeg(64, 48);
  for (const char* name : {"photo.jpg", "photo.jpeg", "photo.png"}) {
    SCOPED_TRACE(name);
    std::ofstream(hw.dataDir() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    // The maximum size of −1 means no limit, so the picture keeps its own 64 × 48.
    auto texture = CreateManager::LoadPngTexture(hw.dataDir() + "/" + name, -1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 64);
    EXPECT_EQ(texture->height(), 48);
  }
}

// The limit applies to the longer side: 400 becomes 100, a quarter, and 300 becomes 75.
TEST_F(CreateManagerTest, AMaximumSizeShrinksThePictureKeepingItsShape) {
  const std::string path = WritePng("big.png", *PatternTexture(400, 300));
  auto small = CreateManager::LoadPngTexture(path, 100);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width(), 100);
  EXPECT_EQ(small->height(), 75);
  EXPECT_EQ(CreateManager::LoadPngTexture(path, -1)->width(), 400);
}

// The request is made while the screen exists and answered after it is destroyed, so the code that
// receives the answer has to find out that its target is gone before using it.
TEST_F(CreateManagerTest, AnAnswerAfterTheScreenIsGoneIsIgnored) {
  picker.SetNextAnswer(WritePng("photo.png", *PatternTexture(200, 200)));
  manager->PickFromGallery(-1);
  // The controller holds plain pointers, which must be cleared before the objects are destroyed or
  // they would dangle.
  controller->createManager = nullptr;
  controller->createScreen = nullptr;
  world().DestroyImmediate(screen);
  picker.Poll();
  EXPECT_TRUE(Log::Contains("the create screen is gone"));
  EXPECT_TRUE(list->activeSelf());
}

// ------------------------------------------------------------------ apply

class ApplyTest : public CreateFixture {
 protected:
  void SetUp() override {
    Open(PatternTexture(200, 200));
    // The divisor is 11 − 1 = 10, and 200 / 10 = 20 cells a side.
    manager->slider->SetValue(1);  // a 20 × 20 grid
  }
  // Splits the saved list of names, which is a single string joined with bars.
  std::vector<std::string> Created() {
    return CUtils::BuildListFromString(PlayerPrefs::GetString("mycreate_items"), '|');
  }
};

TEST_F(ApplyTest, NamesPicturesC1ThenC2AndStoresBothFilesAndTheList) {
  // The expected pixels are copied and merged before Apply runs, so they cannot be affected by
  // what it does to the manager's own colours.
  std::vector<Color32> expected = manager->colorTextureColors;
  ColorMerger::Merge(expected, 20);
  const std::vector<Color32> gray = manager->grayTexture->GetPixels32();

  manager->Apply();
  EXPECT_EQ(PlayerPrefs::GetString("mycreate_items"), "c1");
  EXPECT_EQ(PlayerPrefs::GetInt("last_create_item"), 1);
  ImageResult color = ImageCodec::LoadFile(DataPath("colorImage_c1.png"));
  ImageResult grey = ImageCodec::LoadFile(DataPath("grayImage_c1.png"));
  ASSERT_TRUE(color && grey);
  // PNG is lossless, so the file read back can be compared pixel for pixel.
  EXPECT_EQ(color.texture->GetPixels32(), expected);
  EXPECT_EQ(grey.texture->GetPixels32(), gray) << "the grey is of the colours before merging";
  EXPECT_EQ(GameState::libraryItemName, "c1");
  ASSERT_NE(GameState::colorImage, nullptr);
  EXPECT_EQ(GameState::colorImage->texture->GetPixels32(), expected);
  EXPECT_EQ(GameState::colorImage->texture->filterMode, FilterMode::Point);
  EXPECT_EQ(GameState::colorImage->pixelsPerUnit, 100);
  EXPECT_EQ(GameState::colorImage->pivot, (Vec2{0.5f, 0.5f}));
  // The board shares the preview's sprite itself, not a copy of it.
  EXPECT_EQ(GameState::grayImage, manager->graySprite);
  hw.Frames(1);
  EXPECT_TRUE(canvasMain->activeSelf()) << "the board opens on the next frame";
  EXPECT_FALSE(canvas->activeSelf());

  // Keeps the first sprite alive after GameState moves on to the second, so that its pixels can be
  // checked at the end.
  const auto first = GameState::colorImage;
  manager->Apply();
  EXPECT_EQ(Created(), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(PlayerPrefs::GetInt("last_create_item"), 2);
  EXPECT_EQ(GameState::libraryItemName, "c2");
  EXPECT_TRUE(fs::exists(DataPath("colorImage_c2.png")));
  EXPECT_TRUE(fs::exists(DataPath("grayImage_c2.png")));
  EXPECT_EQ(first->texture->GetPixels32(), expected) << "the first picture is not written over";
}

// Blocks each file of the pair in turn. The names and counters may be stored only once both files
// are written, otherwise the list would show a picture that cannot be loaded.
TEST_F(ApplyTest, AFailedWriteShowsAToastAndRecordsNothing) {
  for (const char* blocked : {"colorImage_c1.png", "grayImage_c1.png"}) {
    SCOPED_TRACE(blocked);
    // A folder where the file should go: the write cannot replace it.
    fs::create_directories(DataPath(blocked));
    manager->Apply();
    EXPECT_EQ(toast->shownMessage(), "Couldn't save the picture");
    EXPECT_FALSE(PlayerPrefs::HasKey("last_create_item"));
    EXPECT_FALSE(PlayerPrefs::HasKey("mycreate_items"));
    EXPECT_EQ(GameState::libraryItemName, "");
    EXPECT_EQ(GameState::colorImage, nullptr);
    // Matters most when the grey file is the blocked one: the colour file may already be written
    // by then and has to be removed again.
    EXPECT_FALSE(fs::is_regular_file(DataPath("colorImage_c1.png"))) << "no half pair left behind";
    hw.Frames(1);
    EXPECT_FALSE(canvasMain->activeSelf());
    // Frees the path so that the next round fails only because of its own blocked file.
    fs::remove_all(DataPath(blocked));
    // Lets the toast expire, so the next round has to raise its own.
    hw.Seconds(3);
  }
  // Neither failure advanced the counter, so the first picture that is saved still becomes c1.
  manager->Apply();
  EXPECT_EQ(PlayerPrefs::GetString("mycreate_items"), "c1") << "the name is free again";
}

TEST_F(ApplyTest, WithoutADataFolderNothingIsRecorded) {
  // With no folder at all there is nowhere to write, which must end like a failed write and not in
  // a crash.
  world().services.dataFolder = nullptr;
  manager->Apply();
  EXPECT_EQ(toast->shownMessage(), "Couldn't save the picture");
  EXPECT_FALSE(PlayerPrefs::HasKey("mycreate_items"));
}

// The counter key is missing, so counting alone would start at c1 and overwrite a saved picture.
// Names already in the list are skipped until c3 is free, and the counter is then stored as 3 to
// agree with the list again.
TEST_F(ApplyTest, ANameAlreadyListedIsNeverWrittenOver) {
  PlayerPrefs::SetString("mycreate_items", "c1|c2");  // the counter was lost
  manager->Apply();
  EXPECT_EQ(GameState::libraryItemName, "c3");
  EXPECT_EQ(PlayerPrefs::GetString("mycreate_items"), "c1|c2|c3");
  EXPECT_EQ(PlayerPrefs::GetInt("last_create_item"), 3);
}

TEST_F(ApplyTest, ApplyWithoutAPhotoDoesNothing) {
  // Hiding and showing the screen drops the photo that SetUp loaded, leaving Apply with nothing to
  // save.
  screen->SetActive(false);
  screen->SetActive(true);
  manager->Apply();
  EXPECT_FALSE(PlayerPrefs::HasKey("mycreate_items"));
  EXPECT_FALSE(fs::exists(DataPath("colorImage_c1.png")));
}

}  // namespace
}  // namespace tesserae::testing
