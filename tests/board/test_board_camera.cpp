// The board camera: limits from the layout, the late clamp, pinch and wheel zoom and drags.
#include <gtest/gtest.h>

#include "board/bottom_buttons.h"
#include "board/main_camera.h"
#include "board/snap_scroll_rect.h"
#include "engine/player_prefs.h"
#include "engine/ui/scroll_rect.h"
#include "tests/board/board_fixture.h"

namespace tesserae::testing {
namespace {

using CameraTest = BoardTest;

// 64 x 64 (board edge 6.4) with 12 colours, so the palette has two rows.
std::shared_ptr<Texture> TwelveColours() { return MakeManyColours(12, 64); }

Vec3 CameraPosition(const PaintingScreen& s) { return s.boardCam->transform().position(); }

TEST_F(CameraTest, PortraitPhoneLimitsPinTheWholePictureInTheFreeArea) {
  Open("limits", TwelveColours());
  Board& b = board();
  const float B = 6.4f;
  ASSERT_FLOAT_EQ(b.boardSize, B);
  BottomInfo info = b.GetBottomInfo();
  // Two rows of about 154.29 px give the 308.57 px bar. The expected coefficients below depend on
  // that height, so a wrong palette stops the test here.
  ASSERT_NEAR(info.cellSize * info.row, 308.57f, 0.01f);
  EXPECT_FLOAT_EQ(screen.boardCam->aspect(), 0.5625f);
  EXPECT_FLOAT_EQ(screen.mainCam->coef0, 0);
  EXPECT_NEAR(screen.mainCam->coef1, 0.4799f, 1e-4f);
  EXPECT_NEAR(screen.mainCam->coef2, 0.6451f, 1e-4f);
  // The picture's width decides this size: half the view's width is size x aspect, and it must
  // equal B / 2, so the size is B / (2 x 0.5625) = 0.8889 B.
  EXPECT_NEAR(b.maxOrthographicSize, 0.8889f * B, 1e-3f);
  EXPECT_FLOAT_EQ(b.minX, -B / 2);
  EXPECT_FLOAT_EQ(b.maxY, B / 2);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  EXPECT_FLOAT_EQ(screen.fixedCam->orthographicSize, b.maxOrthographicSize);
  Vec3 c = CameraPosition(screen);
  EXPECT_NEAR(c.x, 0, 1e-5f);
  // The vertical limits meet in one point. The lowest centre is -0.5 B + 0.8889 B x 0.4799 and the
  // highest is 0.5 B - 0.8889 B x 0.6451, both -0.0734 B. It lies below zero because coef2 is
  // larger than coef1.
  EXPECT_NEAR(c.y, -0.0734f * B, 1e-3f);
  // Pinned: wherever it is put, the clamp brings it back.
  screen.boardCam->transform().SetPosition({2, 3, -10});
  hw->Frames(1);
  EXPECT_NEAR(CameraPosition(screen).x, c.x, 1e-5f);
  EXPECT_NEAR(CameraPosition(screen).y, c.y, 1e-5f);
  EXPECT_FLOAT_EQ(CameraPosition(screen).z, -10);
}

TEST_F(CameraTest, ZoomedInTheFreeAreaPansUpToThePicturesEdgesAndNoFurther) {
  Open("edges", TwelveColours());
  Board& b = board();
  SetZoom(1);
  // An orthographic size is half the view's height in world units, so s is the half height and a,
  // with the portrait aspect, the half width.
  const float s = b.minOrthographicSize, a = s * 0.5625f;
  struct Case {
    Vec3 put, expected;
  };
  // Sideways the view may reach the picture's edge with its full half width. Up and down only a
  // share of the half height counts, coef2 above the centre and coef1 below it, because the rest
  // is outside the free area. The third case lies within the limits and must come through
  // unchanged.
  for (Case k : {Case{{100, 100, -10}, {b.maxX - a, b.maxY - s * screen.mainCam->coef2, -10}},
                 Case{{-100, -100, -10}, {b.minX + a, b.minY + s * screen.mainCam->coef1, -10}},
                 Case{{0.5f, -0.25f, -10}, {0.5f, -0.25f, -10}}}) {
    screen.boardCam->transform().SetPosition(k.put);
    hw->Frames(1);
    Vec3 c = CameraPosition(screen);
    EXPECT_NEAR(c.x, k.expected.x, 1e-5f);
    EXPECT_NEAR(c.y, k.expected.y, 1e-5f);
  }
}

TEST_F(CameraTest, CrossedBoundsPutTheCentreMidwayAndASecondClampLeavesItThere) {
  HeadlessOptions o;
  o.mobile = true;  // the camera keeps the size it is given
  Start(o);
  Open("crossed", TwelveColours());
  Board& b = board();
  // Half as large again as the whole-picture size makes the view wider than the board. With B =
  // 6.4 and aspect 0.5625, s is 8.533 and a is 4.8, so lo = -3.2 + 4.8 = 1.6 and hi = -1.6, with
  // their middle at 0.
  float s = b.maxOrthographicSize * 1.5f;
  screen.boardCam->orthographicSize = s;
  float a = s * screen.boardCam->aspect();
  float lo = b.minX + a, hi = b.maxX - a;
  ASSERT_GT(lo, hi);
  // The far values come from either side. The two close to lo fall on different sides of its
  // comparison, where a clamp that tests one bound after the other could give different answers.
  for (float put : {-100.0f, lo - 0.01f, lo + 0.01f, 100.0f}) {
    screen.boardCam->transform().SetPosition({put, 0, -10});
    // Called directly rather than through a frame, so nothing but the clamp can move the camera
    // between the checks.
    screen.mainCam->Clamp();
    EXPECT_FLOAT_EQ(CameraPosition(screen).x, (lo + hi) / 2) << "from " << put;
    // Lower-bound-first would swap it to the other bound on every frame.
    screen.mainCam->Clamp();
    EXPECT_FLOAT_EQ(CameraPosition(screen).x, (lo + hi) / 2) << "from " << put;
  }
}

TEST_F(CameraTest, TheWheelZoomsThroughTheSliderAboutThePointUnderThePointer) {
  Open("wheel", TwelveColours());
  Board& b = board();
  const float H = static_cast<float>(world().screen.height);
  // A point left of and above the picture's centre, over the board.
  const float px = 420, py = 700;
  hw->Move(px, py);
  // The pointer's y counts down from the top of the screen and the camera's counts up from the
  // bottom, hence H - py: 700 becomes 1220 on a 1920 px screen.
  auto under = [&] { return screen.boardCam->ScreenToWorldPoint({px, H - py, 0}); };
  float zoom = 0;
  // The slider must rise on all nine notches, so the closest size may be reached on the last one
  // at the earliest.
  for (int step = 1; step <= 9; ++step) {
    // Read before the scroll, since the same screen point is converted again with the changed
    // camera afterwards.
    const Vec3 before = under();
    const float size = screen.boardCam->orthographicSize;
    hw->Scroll(1);
    SCOPED_TRACE(step);
    // Through the slider: it follows, and the size is the slider's.
    EXPECT_GT(screen.zoomSlider->value(), zoom);
    zoom = screen.zoomSlider->value();
    EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize,
                    b.maxOrthographicSize + zoom * (b.minOrthographicSize - b.maxOrthographicSize));
    EXPECT_FLOAT_EQ(screen.fixedCam->orthographicSize, screen.boardCam->orthographicSize);
    EXPECT_NEAR(screen.boardCam->orthographicSize, std::max(b.minOrthographicSize, size * MainCamera::wheelStepFactor),
                1e-4f);
    // The spot under the pointer stays under it.
    EXPECT_NEAR(under().x, before.x, 1e-3f);
    EXPECT_NEAR(under().y, before.y, 1e-3f);
    EXPECT_FLOAT_EQ(b.zoom, zoom);
  }
  // Out again, as far as the whole picture and no further; the clamp keeps it framed.
  for (int step = 0; step < 30; ++step) hw->Scroll(-1);
  // Thirty notches out against nine in run well past the end, so this also checks that the slider
  // stops at exactly 0.
  EXPECT_FLOAT_EQ(screen.zoomSlider->value(), 0);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
  EXPECT_NEAR(CameraPosition(screen).x, 0, 1e-4f);

  // Over the palette bar the wheel is the palette's, not the board's.
  hw->Move(540, H - 60);
  // Scrolling inwards matters here: the slider already stands at 0, so an outward notch that
  // leaked through to the board would go unnoticed.
  hw->Scroll(3);
  EXPECT_FLOAT_EQ(screen.zoomSlider->value(), 0);
}

// What a layout decides, to compare a resized board with one opened at that size.
struct Layout {
  float maxSize, coef0, coef1, coef2, coef3, cameraSize;
  Vec3 camera;
  Rect palette;
  int columns;
};

Layout LayoutOf(const PaintingScreen& s) {
  const BottomInfo info = s.board->GetBottomInfo();
  return {s.board->maxOrthographicSize,
          s.mainCam->coef0,
          s.mainCam->coef1,
          s.mainCam->coef2,
          s.mainCam->coef3,
          s.boardCam->orthographicSize,
          s.boardCam->transform().position(),
          s.bottomButtons->scrollRect->transform().WorldRect(),
          info.column};
}

void ExpectSameLayout(const Layout& a, const Layout& b) {
  EXPECT_NEAR(a.maxSize, b.maxSize, 1e-4f);
  EXPECT_NEAR(a.coef0, b.coef0, 1e-4f);
  EXPECT_NEAR(a.coef1, b.coef1, 1e-4f);
  EXPECT_NEAR(a.coef2, b.coef2, 1e-4f);
  EXPECT_NEAR(a.coef3, b.coef3, 1e-4f);
  EXPECT_NEAR(a.cameraSize, b.cameraSize, 1e-4f);
  EXPECT_NEAR(a.camera.x, b.camera.x, 1e-4f);
  EXPECT_NEAR(a.camera.y, b.camera.y, 1e-4f);
  EXPECT_NEAR(a.palette.x, b.palette.x, 0.5f);
  EXPECT_NEAR(a.palette.y, b.palette.y, 0.5f);
  EXPECT_NEAR(a.palette.width, b.palette.width, 0.5f);
  EXPECT_NEAR(a.palette.height, b.palette.height, 0.5f);
  EXPECT_EQ(a.columns, b.columns);
}

TEST_F(CameraTest, AResizedScreenLaysTheBoardOutAsAnOpenAtThatSizeWould) {
  Open("resize", TwelveColours());
  SelectNumber(9);  // on the second palette page at 1080 wide; the first at 2400
  SetZoom(0.5f);
  struct Size {
    int width, height;
    bool side;  // the palette down the right side: the wide screen's picture is larger so
  };
  for (Size size : {Size{2400, 1080, true}, Size{600, 1500, false}, Size{1080, 1920, false}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    world().screen.width = size.width;
    world().screen.height = size.height;
    hw->Frames(2);
    Board& b = board();
    // The zoom fraction, the slider and the selection stay.
    EXPECT_FLOAT_EQ(screen.zoomSlider->value(), 0.5f);
    EXPECT_NEAR(screen.boardCam->orthographicSize,
                b.maxOrthographicSize + 0.5f * (b.minOrthographicSize - b.maxOrthographicSize), 1e-4f);
    EXPECT_EQ(GameState::selectedNumber, 9);
    // The palette spans the bottom edge of the new screen, or its right side from
    // under the top bar, its marker on button 9.
    const Rect bar = screen.bottomButtons->scrollRect->transform().WorldRect();
    const Rect top = screen.topTr->WorldRect();
    EXPECT_EQ(b.GetBottomInfo().side, size.side);
    EXPECT_NEAR(bar.y, 0, 0.5f);
    EXPECT_NEAR(bar.xMax(), size.width, 0.5f);
    if (size.side) {
      EXPECT_LT(bar.yMax(), top.y);
      EXPECT_GT(bar.yMax(), top.y - 0.05f * size.height);
    } else {
      EXPECT_NEAR(bar.x, 0, 0.5f);
    }
    ASSERT_EQ(screen.bottomButtons->numButtons.size(), 12u);
    EXPECT_TRUE(InFreeArea(32, 32));
    SetZoom(0);
    // Zoomed out, the whole picture is in the free area, centred there.
    const Layout resized = LayoutOf(screen);
    if (!size.side) {
      EXPECT_NEAR(resized.camera.x, 0, 1e-4f);
    }
    EXPECT_TRUE(InFreeArea(0, 0));
    EXPECT_TRUE(InFreeArea(63, 63));
    const float freeRight = size.side ? bar.x : static_cast<float>(size.width);
    const float freeBottom = size.side ? 0 : bar.yMax();
    const Vec2 centre = (TileScreenPoint(0, 0) + TileScreenPoint(63, 63)) * 0.5f;  // top-left origin
    const float H = static_cast<float>(size.height);
    EXPECT_NEAR(centre.x, freeRight / 2, 2);
    EXPECT_NEAR(centre.y, H - (top.y + freeBottom) / 2, 2);
    Leave();
    Open("resize", TwelveColours());
    ExpectSameLayout(resized, LayoutOf(screen));
    SelectNumber(9);
    SetZoom(0.5f);
  }
}

TEST_F(CameraTest, AWideScreenPagesThePaletteDownTheRightSideFromTheTopPage) {
  HeadlessOptions o;
  o.width = 2400;
  o.height = 1080;
  o.mobile = true;
  Start(o);
  Open("many", MakeManyColours(40, 64));
  const BottomInfo info = board().GetBottomInfo();
  ASSERT_TRUE(info.side);
  const int perPage = info.column * info.row;
  ASSERT_GT(info.numGrids, 1);
  ASSERT_LT(perPage, 40);
  ScrollRect& scroll = *screen.bottomButtons->scrollRect;
  EXPECT_TRUE(scroll.vertical);
  EXPECT_FALSE(scroll.horizontal);
  const Rect view = scroll.transform().WorldRect();
  const auto& buttons = screen.bottomButtons->numButtons;
  auto rectOf = [&](int number) { return buttons.at(static_cast<size_t>(number) - 1)->transform().WorldRect(); };
  // Read as a page: left to right, then down; number 1 at the view's top left.
  EXPECT_NEAR(rectOf(1).x, view.x, 0.5f);
  EXPECT_NEAR(rectOf(1).yMax(), view.yMax(), 0.5f);
  if (info.column > 1) {
    EXPECT_NEAR(rectOf(2).x - rectOf(1).x, rectOf(1).width, 0.5f);
  }
  EXPECT_NEAR(rectOf(1).y - rectOf(info.column + 1).y, rectOf(1).height, 0.5f);
  // The next page lies below; a swipe up brings it to the top of the view.
  EXPECT_NEAR(rectOf(perPage + 1).yMax(), view.y, 0.5f);
  const float x = view.center().x, y = static_cast<float>(o.height) - view.center().y;
  hw->Drag(x, y + 200, x, y - 200, 4);
  auto* snap = scroll.gameObject()->GetComponent<SnapScrollRect>();
  EXPECT_EQ(snap->index, 1);
  for (int i = 0; i < 2000 && snap->lerp; ++i) hw->Frames(1);
  EXPECT_NEAR(rectOf(perPage + 1).yMax(), view.yMax(), 1);
  EXPECT_NEAR(rectOf(perPage + 1).x, view.x, 0.5f);
  // A number picked on the second page is selected from there.
  const Rect second = rectOf(perPage + 1);
  hw->Tap(second.center().x, static_cast<float>(o.height) - second.center().y);
  EXPECT_EQ(GameState::selectedNumber, perPage + 1);
}

TEST_F(CameraTest, AFinishedPictureResizedIsFramedAsItsOpenAtThatSizeFramesIt) {
  Start();
  PlayerPrefs::SetString("item_status_done", "complete");
  Open("done", TwelveColours());
  ASSERT_TRUE(board().isGameComplete);
  world().screen.width = 1920;
  world().screen.height = 1080;
  hw->Frames(2);
  const float size = screen.boardCam->orthographicSize;
  const Vec3 at = CameraPosition(screen);
  const Rect bar = screen.bottomButtons->scrollRect->transform().WorldRect();
  Leave();
  Open("done", TwelveColours());
  EXPECT_NEAR(screen.boardCam->orthographicSize, size, 1e-4f);
  EXPECT_NEAR(CameraPosition(screen).x, at.x, 1e-4f);
  EXPECT_NEAR(CameraPosition(screen).y, at.y, 1e-4f);
  const Rect opened = screen.bottomButtons->scrollRect->transform().WorldRect();
  EXPECT_NEAR(opened.x, bar.x, 0.5f);
  EXPECT_NEAR(opened.width, bar.width, 0.5f);
  EXPECT_NEAR(opened.height, bar.height, 0.5f);
  // Wide: the palette down the right side, the picture centred in the room left of it.
  EXPECT_NEAR(bar.xMax(), 1920, 0.5f);
  EXPECT_LT(bar.width, 1920 / 4);
  const float halfWidth = size * screen.boardCam->aspect();
  const float shownLeft = at.x - halfWidth, shownRight = at.x + halfWidth * (1 - 2 * bar.width / 1920);
  EXPECT_NEAR(shownLeft + shownRight, 0, 1e-3f);
}

TEST_F(CameraTest, PinchingTwelvePixelsApartInOneFrameAtSizeFourZoomsInByATenth) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("pinch", TwelveColours());
  // Size 4 has to lie below the upper limit, or the limit rather than the pinch would decide the
  // result.
  ASSERT_GT(board().maxOrthographicSize, 4);
  screen.boardCam->orthographicSize = 4;
  screen.fixedCam->orthographicSize = 4;
  hw->TouchDown(0, 500, 900);
  hw->TouchDown(1, 600, 900);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, 4);
  // Queued positions count y up from the bottom, so 1020 is the same height as the 900 given to
  // TouchDown (1920 - 900). Both moves are queued before one frame runs, so the distance goes from
  // 100 to 112 px in a single step, about an unchanged midpoint of 550.
  world().input.QueueTouchMove(0, {494, 1020});
  world().input.QueueTouchMove(1, {606, 1020});
  hw->Frames(1);
  EXPECT_NEAR(screen.boardCam->orthographicSize, 3.9f, 1e-4f);
  EXPECT_FLOAT_EQ(screen.fixedCam->orthographicSize, screen.boardCam->orthographicSize);
  // The zoom fraction follows the pinched camera.
  hw->Frames(1);
  Board& b = board();
  // The slider's size formula solved for the fraction: 0 at the largest size, 1 at the smallest.
  EXPECT_NEAR(b.zoom, (3.9f - b.maxOrthographicSize) / (b.minOrthographicSize - b.maxOrthographicSize), 1e-4f);
}

TEST_F(CameraTest, PinchStopsAtTheSizeLimits) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("limits", TwelveColours());
  Board& b = board();
  // Puts two fingers down around x = 500, changes their distance within one frame and lifts both,
  // so the next call starts with fresh touches. pinch(20, 800) moves them from 490 and 510 to 100
  // and 900.
  auto pinch = [&](float fromApart, float toApart) {
    hw->TouchDown(0, 500 - fromApart / 2, 900);
    hw->TouchDown(1, 500 + fromApart / 2, 900);
    world().input.QueueTouchMove(0, {500 - toApart / 2, 1020});
    world().input.QueueTouchMove(1, {500 + toApart / 2, 1020});
    hw->Frames(1);
    hw->TouchUp(0);
    hw->TouchUp(1);
  };
  screen.boardCam->orthographicSize = 1;
  pinch(20, 800);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.minOrthographicSize);
  // Starting just 0.01 below the limit, the inward pinch of 780 px would overshoot it by far if
  // nothing stopped it.
  screen.boardCam->orthographicSize = b.maxOrthographicSize - 0.01f;
  pinch(800, 20);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, b.maxOrthographicSize);
}

TEST_F(CameraTest, AOneFingerDragPansAndATwoFingerDragIsIgnored) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("fingers", MakeFilled(64, DefaultLegend().at('a')));
  // Zoomed in, the view has room to pan; at the whole-picture size the clamp would hold the camera
  // still and hide a drag.
  screen.boardCam->orthographicSize = 1;
  screen.fixedCam->orthographicSize = 1;
  hw->Frames(1);
  Vec3 start = CameraPosition(screen);

  hw->TouchDown(0, 400, 900);
  hw->TouchDown(1, 600, 900);
  for (int i = 1; i <= 5; ++i) {
    // Both fingers move 40 px a frame in the same direction and stay 200 px apart, so neither a
    // pan nor a pinch may come of it.
    world().input.QueueTouchMove(0, {400.0f + 40 * i, 1020});
    world().input.QueueTouchMove(1, {600.0f + 40 * i, 1020});
    hw->Frames(1);
  }
  EXPECT_FALSE(screen.mainCam->dragging);
  EXPECT_EQ(CameraPosition(screen), start);
  EXPECT_FLOAT_EQ(screen.boardCam->orthographicSize, 1);  // same distance: no pinch either
  hw->TouchUp(0);
  hw->TouchUp(1);

  // The finger goes right and the camera left, so the picture follows the finger: 180 x 2 / 1920 =
  // 0.1875 world units.
  hw->Drag(400, 900, 600, 900, 10);
  // 180 px past the threshold, at 2 world units a 1920 px screen height.
  EXPECT_NEAR(CameraPosition(screen).x, start.x - 180 * 2.0f / 1920, 1e-4f);
  // The tiles under the finger all have one colour, and dragging across them must not count as
  // painting.
  EXPECT_TRUE(board().PaintedTiles().empty());
}

TEST_F(CameraTest, ASecondFingerStopsADragAndCancelsAHold) {
  HeadlessOptions o;
  o.mobile = true;
  Start(o);
  Open("second", MakeFilled(64, DefaultLegend().at('a')));
  screen.boardCam->orthographicSize = 1;
  screen.fixedCam->orthographicSize = 1;
  hw->Frames(1);
  hw->TouchDown(0, 400, 900);
  hw->TouchMove(0, 450, 900);
  ASSERT_TRUE(screen.mainCam->dragging);
  // One moving finger has started a pan and holds a tile at the same time, so the second finger
  // has two states to end.
  ASSERT_EQ(board().holdingTiles().size(), 1u);
  hw->TouchDown(1, 700, 900);
  EXPECT_FALSE(screen.mainCam->dragging);
  EXPECT_TRUE(board().holdingTiles().empty());
  // Taken after the drag has stopped, since the first 50 px may already have moved the camera.
  Vec3 c = CameraPosition(screen);
  hw->TouchUp(1);
  hw->TouchMove(0, 300, 900);  // no drag to follow any more
  EXPECT_EQ(CameraPosition(screen), c);
}

}  // namespace
}  // namespace tesserae::testing
