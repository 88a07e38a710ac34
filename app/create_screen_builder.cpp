#include "app/create_screen_builder.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/create_screen_layout.h"
#include "app/icons.h"
#include "app/toast_clearance.h"
#include "app/ui_builder.h"
#include "create/create_manager.h"
#include "create/image_dragger.h"
#include "create/palette_builder.h"
#include "engine/game_object.h"
#include "engine/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "library/game_controller.h"

namespace tesserae {

namespace {

constexpr Color kShade{0.96f, 0.95f, 0.93f, 0.82f};  // the photo outside the frame, faint
constexpr Color kFrameLine{1, 1, 1, 1};
constexpr Color kPreviewCard{1, 1, 1, 1};
constexpr Color kWarningInk{0.70f, 0.22f, 0.08f, 1};  // a dark orange that reads on the controls' beige
constexpr float kFrameLineUnits = 1.0f;               // frame-space units
constexpr float kShadeUnits = 2000;                   // far past any screen edge

Text* AddAnchoredText(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
                      Vec2 anchor, Vec2 position, Vec2 size) {
  return AddLabel(MakeRect(parent, name, anchor, anchor, {0.5f, 0.5f}, position, size), text, fontSize, color);
}

Button* MakeAnchoredButton(GameObject* parent, const std::string& name, const std::string& label, Vec2 anchor,
                           Vec2 pivot, Vec2 position, Vec2 size, Color color, float fontSize = 44) {
  Button* button = AddButton(MakeRect(parent, name, anchor, anchor, pivot, position, size), color);
  AddLabel(MakeStretched(button->gameObject(), "Label"), label, fontSize, Color::White());
  return button;
}

Slider* MakeSlider(GameObject* parent, const std::string& name, float y, float width, float min, float max) {
  GameObject* o = MakeRect(parent, name, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, y}, {width, 48});
  Slider* slider = AddSlider(o, ui::kSliderTrack, ui::kAccent, ui::kButton, 48, {48, 36});
  slider->minValue = min;
  slider->maxValue = max;
  slider->wholeNumbers = true;
  slider->SetValueWithoutNotify((min + max) * 0.5f);
  return slider;
}

// What Load opens: a small landscape drawn in code, portrait like most phone photos.
std::shared_ptr<Texture> MakeSamplePhoto() {
  constexpr int kWidth = 240, kHeight = 320;
  auto t = Texture::Create(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const float v = static_cast<float>(y) / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const float u = static_cast<float>(x) / kWidth;
      Color c = Color::Lerp({0.98f, 0.80f, 0.55f, 1}, {0.35f, 0.60f, 0.92f, 1}, (v - 0.35f) / 0.65f);  // sky
      if (std::hypot(u - 0.70f, v - 0.72f) < 0.10f) c = {1.00f, 0.93f, 0.45f, 1};                      // sun
      const float far = 0.42f + 0.06f * std::sin(u * 7.0f + 1.0f);
      const float near = 0.28f + 0.08f * std::sin(u * 4.0f + 3.0f);
      if (v < far) c = {0.42f, 0.62f, 0.45f, 1};
      if (v < near) c = {0.24f, 0.46f, 0.30f, 1};
      if (v < 0.12f) c = Color::Lerp({0.20f, 0.42f, 0.68f, 1}, {0.30f, 0.55f, 0.80f, 1}, v / 0.12f);  // lake
      t->SetPixel(x, y, c);
    }
  }
  return t;
}

}  // namespace

CreateManager* BuildCreateScreen(GameObject* panel, const CreateScreenOptions& options) {
  panel->transform().Stretch();

  // First, so every control lies over it; a drag that starts anywhere on the screen
  // reaches the panel's handlers through it.
  GameObject* background = MakeStretched(panel, "CreateBackground");
  AddImage(background, ui::kBackground);

  // The frame: frameSize units a side, scaled up to its size on screen.
  const float side = static_cast<float>(CreateManager::frameSize);
  const float frameScale = options.frameOnScreen / side;
  const float frameTop = options.topBarHeight + 20;
  GameObject* frameSpace = MakeRect(panel, "FrameSpace", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -frameTop}, {side, side});
  frameSpace->transform().SetLocalScale({frameScale, frameScale, 1});

  GameObject* photo = MakeRect(frameSpace, "Photo", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {side, side});
  Image* photoImage = AddImage(photo, Color::White());

  // The photo outside the frame shows faintly; the sides run full height, the top and
  // bottom only across the frame, so no corner is shaded twice. (No masking here.)
  auto shade = [&](const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size) {
    AddImage(MakeRect(frameSpace, name, anchorMin, anchorMax, pivot, {0, 0}, size), kShade, false);
  };
  shade("ShadeLeft", {0, 0.5f}, {0, 0.5f}, {1, 0.5f}, {kShadeUnits, 2 * kShadeUnits});
  shade("ShadeRight", {1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {kShadeUnits, 2 * kShadeUnits});
  shade("ShadeTop", {0, 1}, {1, 1}, {0.5f, 0}, {0, kShadeUnits});
  shade("ShadeBottom", {0, 0}, {1, 0}, {0.5f, 1}, {0, kShadeUnits});

  GameObject* frame = MakeStretched(frameSpace, "Frame");
  const float line = kFrameLineUnits;
  AddImage(MakeRect(frame, "Left", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {line, 0}), kFrameLine, false);
  AddImage(MakeRect(frame, "Right", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {line, 0}), kFrameLine, false);
  AddImage(MakeRect(frame, "Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, line}), kFrameLine, false);
  AddImage(MakeRect(frame, "Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, line}), kFrameLine, false);

  // The bar and the controls come after the photo, so a zoomed photo passes under them.
  GameObject* bar = MakeRect(panel, "CreateTopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, options.topBarHeight});
  AddImage(bar, ui::kBar);
  bar->AddComponent<ToastClearance>();
  Button* backButton =
      MakeAnchoredButton(bar, "CreateBackButton", {}, {0, 0.5f}, {0, 0.5f}, {30, 0}, {110, 110}, ui::kButton);
  AddIcon(MakeCentred(backButton->gameObject(), "Icon", {0, 0}, {72, 72}), Icon::Back, Color::White());
  AddAnchoredText(bar, "Title", "Frame your photo", 52, ui::kInk, {0.5f, 0.5f}, {0, 0}, {560, options.topBarHeight});
  Button* applyButton =
      MakeAnchoredButton(bar, "ApplyButton", "Apply", {1, 0.5f}, {1, 0.5f}, {-30, 0}, {220, 100}, ui::kAccent);

  GameObject* controls =
      MakeRect(panel, "CreateControls", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, options.controlsHeight});
  AddImage(controls, ui::kBackground);
  controls->AddComponent<ToastClearance>()->side = true;  // beside the frame on a wide screen
  // Wide screens: the frame on the left, these on the right.
  auto* layout = panel->AddComponent<CreateScreenLayout>();
  layout->frameSpace = &frameSpace->transform();
  layout->controls = &controls->transform();
  layout->topBarHeight = options.topBarHeight;
  layout->frameTop = frameTop;
  layout->frameScale = frameScale;
  // Top: zoom and the style, the preview card on the right; then what the puzzle asks
  // and the dither button; at the bottom the two sliders.
  constexpr float kTouch = 132;  // 44 CSS px on the phone
  Button* zoomOut = MakeAnchoredButton(controls, "ZoomOutButton", "\u2212", {0, 1}, {0, 1}, {40, -20}, {kTouch, kTouch},
                                       ui::kButton, 70);
  Button* zoomIn = MakeAnchoredButton(controls, "ZoomInButton", "+", {0, 1}, {0, 1}, {40 + kTouch + ui::kGap, -20},
                                      {kTouch, kTouch}, ui::kButton, 70);
  // The style: Classic, the plain merge, or Smooth with its colours and dithering.
  constexpr float kStyleX = 40 + 2 * (kTouch + ui::kGap), kStyleW = 190;
  Button* classic = MakeAnchoredButton(controls, "StyleClassicButton", "Classic", {0, 1}, {0, 1}, {kStyleX, -20},
                                       {kStyleW, kTouch}, ui::kButton, 38);
  Button* smooth = MakeAnchoredButton(controls, "StyleSmoothButton", "Smooth", {0, 1}, {0, 1},
                                      {kStyleX + kStyleW + ui::kGap, -20}, {kStyleW, kTouch}, ui::kButton, 38);

  GameObject* card = MakeRect(controls, "PreviewCard", {1, 1}, {1, 1}, {1, 1}, {-40, -20}, {260, 260});
  AddImage(card, kPreviewCard, false);
  GameObject* previewObject = MakeRect(card, "Preview", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-16, -16});
  Image* previewImage = AddImage(previewObject, Color::White(), false);
  previewImage->preserveAspect = true;

  // What the preview card's puzzle asks of the player.
  GameObject* statsObject = MakeRect(controls, "PreviewStats", {0, 1}, {0, 1}, {0, 1}, {40, -170}, {450, 150});
  Text* stats = AddLabel(statsObject, "", 30, ui::kInk);
  stats->alignment = TextAnchor::UpperLeft;
  // The colour-vision warning under the preview card, before Apply.
  GameObject* warningObject = MakeRect(controls, "ColorVisionWarning", {1, 1}, {1, 1}, {1, 1}, {-40, -290}, {260, 70});
  Text* warning = AddLabel(warningObject, "", 26, kWarningInk);
  warning->alignment = TextAnchor::UpperCenter;
  Button* dither = MakeAnchoredButton(controls, "DitherButton", "Dither off", {0, 1}, {0, 1}, {500, -170},
                                      {248, kTouch}, ui::kButton, 30);

  const float sliderWidth = 820;
  AddAnchoredText(controls, "PixelSizeLabel", "Pixel size", 36, ui::kMuted, {0.5f, 0}, {0, 160}, {600, 50});
  AddAnchoredText(controls, "CoarseLabel", "Large", 30, ui::kMuted, {0.5f, 0}, {-sliderWidth / 2 + 60, 20}, {200, 40});
  AddAnchoredText(controls, "FineLabel", "Small", 30, ui::kMuted, {0.5f, 0}, {sliderWidth / 2 - 60, 20}, {200, 40});
  Slider* slider = MakeSlider(controls, "PixelSizeSlider", 66, sliderWidth, options.sliderMin, options.sliderMax);
  Text* coloursLabel =
      AddAnchoredText(controls, "ColoursLabel", "Colours", 36, ui::kMuted, {0.5f, 0}, {0, 300}, {820, 50});
  Slider* colours =
      MakeSlider(controls, "ColoursSlider", 222, sliderWidth, PaletteBuilder::kMinColours, PaletteBuilder::kMaxColours);

  // The dragger before the manager: both hear a drag, in this order.
  auto* dragger = panel->AddComponent<ImageDragger>();
  dragger->target = &photo->transform();
  dragger->coverSize = {side, side};
  auto* manager = panel->AddComponent<CreateManager>();
  manager->image = photoImage;
  manager->preview = previewImage;
  manager->applyButton = applyButton;
  manager->slider = slider;
  manager->testTexture = MakeSamplePhoto();
  manager->coloursSlider = colours;
  manager->coloursLabel = coloursLabel;
  manager->statsText = stats;
  manager->visionWarning = warning;
  Text* ditherText = dither->gameObject()->GetComponentInChildren<Text>(true);
  manager->onSettingsShown = [classic, smooth, dither, ditherText, colours, coloursLabel](const CreateManager& m) {
    const bool isSmooth = m.settings.style == CreateStyle::Smooth;
    classic->targetGraphic->color = isSmooth ? ui::kButton : ui::kAccent;
    smooth->targetGraphic->color = isSmooth ? ui::kAccent : ui::kButton;
    // Colours and dithering are Smooth's alone.
    dither->gameObject()->SetActive(isSmooth);
    colours->gameObject()->SetActive(isSmooth);
    coloursLabel->gameObject()->SetActive(isSmooth);
    if (ditherText)
      ditherText->text = m.settings.dither == DitherMode::Ordered     ? "Pattern dither"
                         : m.settings.dither == DitherMode::Diffusion ? "Diffuse dither"
                                                                      : "Dither off";
  };
  manager->LoadSettings();
  // The screen starts as a reset one would leave it, even before it is first shown.
  manager->ResetVariables();

  applyButton->onClick.AddListener([manager] { manager->Apply(); });
  zoomIn->onClick.AddListener([manager] { manager->Zoom(true); });
  zoomOut->onClick.AddListener([manager] { manager->Zoom(false); });
  slider->onValueChanged.AddListener([manager](float) { manager->OnSliderChanged(); });
  classic->onClick.AddListener([manager] { manager->SetStyle(CreateStyle::Classic); });
  smooth->onClick.AddListener([manager] { manager->SetStyle(CreateStyle::Smooth); });
  dither->onClick.AddListener([manager] { manager->CycleDither(); });
  colours->onValueChanged.AddListener([manager](float) { manager->OnColoursChanged(); });
  backButton->onClick.AddListener([panel] {
    if (GameController::instance)
      GameController::instance->OnBackFromCreateScreen();
    else
      panel->SetActive(false);
  });
  return manager;
}

}  // namespace tesserae
