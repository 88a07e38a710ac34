#include "app/palette_bar_builder.h"

#include "app/toast_clearance.h"
#include "app/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "board/bottom_buttons.h"
#include "board/fill_tool.h"
#include "board/number_button.h"
#include "board/number_picker.h"
#include "board/snap_scroll_rect.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

namespace {

constexpr Color kBarBackground{0.96f, 0.96f, 0.97f, 1};
constexpr float kNumberFontSize = 52;  // canvas units; a cell is 128 to 160 wide
// The count of tiles left, never shrunk: small beside the number, but still over
// 9 CSS px where a canvas unit is a third of one.
constexpr float kCountFontSize = 28;
constexpr Vec2 kCheckSize{100, 80};  // the check mark's aspect; CompletePainting rescales it
// The cells of a page meet, so the whole page catches taps; each swatch is drawn this
// far inside its cell (CSS px), so the page reads as keys with rounded corners.
constexpr float kSwatchMargin = 2;
constexpr float kMarkerWidth = 2.5f;  // the selection ring, CSS px

// Distance from p to the segment ab.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a, ap = p - a;
  float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
  return Vec2::Distance(p, a + ab * t);
}

// A white tick on clear, tinted by the image colour.
std::shared_ptr<Sprite> MakeCheckSprite() {
  const int w = static_cast<int>(kCheckSize.x), h = static_cast<int>(kCheckSize.y);
  auto tex = Texture::Create(w, h);
  const Vec2 a{12, 42}, b{38, 14}, c{88, 66};
  const float half = 9;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      float d = std::min(SegmentDistance(p, a, b), SegmentDistance(p, b, c));
      float alpha = std::clamp(half + 0.5f - d, 0.0f, 1.0f);  // one pixel of soft edge
      if (alpha > 0) tex->SetPixel(x, y, {1, 1, 1, alpha});
    }
  return Sprite::Create(tex);
}

// The fill toggle's picture: a tipped bucket pouring a drop, on a rounded square.
// Four samples a pixel each way for smooth edges.
// A tool toggle's picture: a rounded square, white with a grey edge when off, filled
// blue when on, with `isInk` (128-unit coordinates, y up) drawn in the ink colour.
std::shared_ptr<Sprite> MakeToggleSprite(bool on, const std::function<bool(Vec2)>& isInk) {
  constexpr int kSize = 128, kSamples = 4;
  constexpr float kRadius = 30, kBorder = 5;
  const Color back = on ? Color{0.35f, 0.55f, 0.95f, 1} : Color{1, 1, 1, 1};
  const Color edge = on ? back : Color{0.72f, 0.72f, 0.76f, 1};
  const Color ink = on ? Color{1, 1, 1, 1} : Color{0.22f, 0.22f, 0.25f, 1};
  // Distance outside a rounded square of half-edge h (negative inside).
  auto roundedSquare = [](Vec2 p, float h, float r) {
    float qx = std::fabs(p.x) - (h - r), qy = std::fabs(p.y) - (h - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
  };
  auto tex = Texture::Create(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Color sum{0, 0, 0, 0};  // premultiplied, so the clear corners add no dark fringe
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Vec2 p{x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples};
          float dist = roundedSquare(p - Vec2{kSize / 2.0f, kSize / 2.0f}, kSize / 2.0f - 1, kRadius);
          Color c = Color::Clear();
          if (dist <= 0) c = dist > -kBorder ? edge : isInk(p) ? ink : back;
          sum = sum + Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
      if (sum.a > 0) tex->SetPixel(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / (kSamples * kSamples)});
    }
  return Sprite::Create(tex);
}

std::shared_ptr<Sprite> MakeFillSprite(bool on) {
  const float tilt = 0.6f;  // radians, the bucket tipped to the right
  const float ct = std::cos(tilt), st = std::sin(tilt);
  auto isInk = [=](Vec2 p) {
    // The bucket in its own frame: opening up, wider at the top.
    Vec2 c{54, 66};
    Vec2 d = p - c;
    Vec2 q{d.x * ct - d.y * st, d.x * st + d.y * ct};
    if (q.y >= -24 && q.y <= 20) {
      float half = 20 + (q.y + 24) * (6.0f / 44);
      if (std::fabs(q.x) <= half) return true;
    }
    // The handle: a ring arc over the opening.
    float r = Vec2::Distance(q, {0, 20});
    if (q.y > 24 && r >= 22 && r <= 28) return true;
    // The drop falling from the lip: a round bottom and a point on top.
    Vec2 drop{98, 34};
    float dr = Vec2::Distance(p, drop);
    if (dr <= 11) return true;
    float dy = p.y - drop.y;
    if (dy > 0 && dy < 22 && std::fabs(p.x - drop.x) <= 11 * (1 - dy / 22)) return true;
    return false;
  };
  return MakeToggleSprite(on, isInk);
}

// A pipette tipped to the left: a bulb at the top right, the tube, and a drop below
// its tip.
std::shared_ptr<Sprite> MakePickerSprite(bool on) {
  auto isInk = [](Vec2 p) {
    // Distance from p to the segment a-b.
    auto segment = [](Vec2 p, Vec2 a, Vec2 b) {
      Vec2 ab = b - a, ap = p - a;
      float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
      return Vec2::Distance(p, a + ab * t);
    };
    if (Vec2::Distance(p, {86, 86}) <= 15) return true;    // the bulb
    if (segment(p, {80, 80}, {46, 46}) <= 9) return true;  // the tube
    if (segment(p, {46, 46}, {34, 34}) <= 4) return true;  // the tip
    return Vec2::Distance(p, {30, 22}) <= 6;               // the drop
  };
  return MakeToggleSprite(on, isInk);
}

GameObject* MakePage(World& w, GameObject* parent) {
  GameObject* page = w.CreateUIObject("Page", parent);
  Transform& tr = page->transform();
  tr.anchorMin = tr.anchorMax = tr.pivot = {0, 0.5f};
  auto* grid = page->AddComponent<GridLayoutGroup>();
  grid->startCorner = GridLayoutGroup::Corner::UpperLeft;
  grid->startAxis = GridLayoutGroup::Axis::Horizontal;
  grid->childAlignment = TextAnchor::UpperLeft;
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  return page;
}

GameObject* MakeNumberButton(World& w, GameObject* parent, const std::shared_ptr<Sprite>& check) {
  GameObject* o = w.CreateUIObject("NumberButton", parent);
  auto* image = o->AddComponent<Image>();
  MakeRounded(image, ui::kRadius, Relief::Flat, kSwatchMargin);
  auto* button = o->AddComponent<Button>();
  button->targetGraphic = image;
  auto* nb = o->AddComponent<NumberButton>();
  button->onClick.AddListener([nb] { nb->OnClick(); });

  // A little below the middle, leaving the top right to the count.
  GameObject* label = MakeRect(o, "Number", {0, 0}, {1, 0.86f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  nb->numberText = label->AddComponent<Text>();
  nb->numberText->fontSize = kNumberFontSize;
  nb->numberText->raycastTarget = false;

  // Top right, clear of the rounded corner and of the number below; wide enough for
  // four digits.
  GameObject* count = MakeRect(o, "Count", {0.1f, 0.58f}, {0.84f, 0.86f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  nb->countText = count->AddComponent<Text>();
  nb->countText->fontSize = kCountFontSize;
  nb->countText->minFontSize = kCountFontSize;
  nb->countText->alignment = TextAnchor::UpperRight;
  nb->countText->raycastTarget = false;
  count->SetActive(false);

  GameObject* mark = w.CreateUIObject("CheckMark", o);
  mark->transform().sizeDelta = kCheckSize;
  nb->checkedIcon = mark->AddComponent<Image>();
  nb->checkedIcon->sprite = check;
  nb->checkedIcon->preserveAspect = true;
  nb->checkedIcon->raycastTarget = false;
  mark->SetActive(false);
  return o;
}

}  // namespace

BottomButtons* BuildPaletteBar(World& w, GameObject* canvasRoot) {
  GameObject* bar = w.CreateUIObject("PaletteBar", canvasRoot);
  Transform& barTr = bar->transform();
  barTr.anchorMin = {0, 0};
  barTr.anchorMax = {1, 0};
  barTr.pivot = {0.5f, 0};
  barTr.sizeDelta = {0, 0};
  auto* buttons = bar->AddComponent<BottomButtons>();

  // The view sits on the bottom edge; LoadButtons gives it its size.
  GameObject* view = w.CreateUIObject("PaletteScroll", bar);
  Transform& viewTr = view->transform();
  viewTr.anchorMin = viewTr.anchorMax = viewTr.pivot = {0.5f, 0};
  viewTr.sizeDelta = {0, 0};
  view->AddComponent<Image>()->color = kBarBackground;  // also catches drags between buttons
  view->AddComponent<ToastClearance>()->side = true;    // down the right on a wide screen
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = true;
  scroll->vertical = false;
  scroll->movementType = ScrollRect::MovementType::Elastic;
  // The pager glides by elasticity × speed of the rest a second: 0.3 × 10 settles
  // a page in about a second.
  scroll->elasticity = 0.3f;
  scroll->inertia = true;
  view->AddComponent<SnapScrollRect>();

  GameObject* content = w.CreateUIObject("Content", view);
  Transform& contentTr = content->transform();
  contentTr.anchorMin = contentTr.anchorMax = contentTr.pivot = {0, 0.5f};
  contentTr.sizeDelta = {0, 0};
  scroll->content = &contentTr;

  GameObject* marker = w.CreateUIObject("Selection", bar);
  auto* markerImage = marker->AddComponent<Image>();
  markerImage->raycastTarget = false;
  // A ring inside the swatch's edge, its colour showing on both sides of it: on the
  // bar's light ground a ring at the edge would only look like a smaller swatch.
  buttons->drawSelection = [markerImage, &w](Vec2 pixels) {
    constexpr float kInside = kSwatchMargin + 2;
    markerImage->sprite = rounded::Outline(pixels, ui::kRadius - 2, kMarkerWidth, kInside, w.screen.pixelRatio);
  };
  marker->SetActive(false);

  buttons->scrollRect = scroll;
  buttons->selectionTr = &marker->transform();
  buttons->selectionBlackColor = {0.1f, 0.1f, 0.1f, 1};
  buttons->selectionWhiteColor = {1, 1, 1, 1};
  buttons->gridPrefab = [&w](GameObject* parent) { return MakePage(w, parent); };
  auto check = MakeCheckSprite();
  buttons->numberButtonPrefab = [&w, check](GameObject* parent) { return MakeNumberButton(w, parent, check); };
  return buttons;
}

FillTool* BuildFillToggle(BottomButtons* bar) {
  GameObject* o = MakeRect(bar->gameObject(), "FillToolButton", {1, 0}, {1, 0}, {1, 0},
                           {-FillTool::edgeInset, FillTool::paletteGap}, {130, 130});
  auto* image = o->AddComponent<Image>();
  image->minRaycastSize = {ui::kTouch, ui::kTouch};
  o->AddComponent<Button>()->targetGraphic = image;
  auto* tool = o->AddComponent<FillTool>();
  tool->on = MakeFillSprite(true);
  tool->off = MakeFillSprite(false);
  image->sprite = tool->off;
  if (bar->scrollRect) tool->paletteView = &bar->scrollRect->transform();
  return tool;
}

NumberPicker* BuildPickerToggle(FillTool* fill, BottomButtons* bar) {
  // A child of the fill toggle, so it follows it above the palette.
  GameObject* o =
      MakeRect(fill->gameObject(), "PickerButton", {0, 0}, {0, 0}, {1, 0}, {-FillTool::paletteGap, 0}, {130, 130});
  auto* image = o->AddComponent<Image>();
  image->minRaycastSize = {ui::kTouch, ui::kTouch};
  o->AddComponent<Button>()->targetGraphic = image;
  auto* picker = o->AddComponent<NumberPicker>();
  picker->on = MakePickerSprite(true);
  picker->off = MakePickerSprite(false);
  image->sprite = picker->off;
  picker->bottomButtons = bar;
  fill->companion = &o->transform();
  return picker;
}

}  // namespace tesserae
