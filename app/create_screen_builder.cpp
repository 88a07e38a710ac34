#include "app/create_screen_builder.h"

#include <cmath>
#include <memory>
#include <string>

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
constexpr float kFrameLineUnits = 1.0f;  // frame-space units
constexpr float kShadeUnits = 2000;      // far past any screen edge

Text* AddText(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
              Vec2 anchor, Vec2 position, Vec2 size) {
  return AddLabel(MakeRect(parent, name, anchor, anchor, {0.5f, 0.5f}, position, size), text, fontSize, color);
}

Button* MakeButton(GameObject* parent, const std::string& name, const std::string& label, Vec2 anchor, Vec2 pivot,
                   Vec2 position, Vec2 size, Color color, float fontSize = 44) {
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
  std::string back;
  back.push_back('<');  // a one-letter literal assigned trips GCC 12's -Wrestrict at -O3
  Button* backButton =
      MakeButton(bar, "CreateBackButton", back, {0, 0.5f}, {0, 0.5f}, {30, 0}, {110, 110}, ui::kButton, 64);
  AddText(bar, "Title", "Frame your photo", 52, ui::kInk, {0.5f, 0.5f}, {0, 0}, {560, options.topBarHeight});
  Button* applyButton =
      MakeButton(bar, "ApplyButton", "Apply", {1, 0.5f}, {1, 0.5f}, {-30, 0}, {220, 100}, ui::kAccent);

  GameObject* controls =
      MakeRect(panel, "CreateControls", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, options.controlsHeight});
  AddImage(controls, ui::kBackground);
  Button* zoomOut =
      MakeButton(controls, "ZoomOutButton", "\u2212", {0, 1}, {0, 1}, {60, -50}, {140, 140}, ui::kButton, 80);
  Button* zoomIn = MakeButton(controls, "ZoomInButton", "+", {0, 1}, {0, 1}, {230, -50}, {140, 140}, ui::kButton, 80);
  AddText(controls, "ZoomLabel", "Zoom", 40, ui::kMuted, {0, 1}, {200, -230}, {340, 60});

  GameObject* card = MakeRect(controls, "PreviewCard", {1, 1}, {1, 1}, {1, 1}, {-60, -40}, {300, 300});
  AddImage(card, kPreviewCard, false);
  GameObject* previewObject = MakeRect(card, "Preview", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  Image* previewImage = AddImage(previewObject, Color::White(), false);
  previewImage->preserveAspect = true;

  const float sliderWidth = 820;
  AddText(controls, "PixelSizeLabel", "Pixel size", 40, ui::kMuted, {0.5f, 0}, {0, 172}, {600, 60});
  AddText(controls, "CoarseLabel", "Large", 32, ui::kMuted, {0.5f, 0}, {-sliderWidth / 2 + 60, 30}, {200, 40});
  AddText(controls, "FineLabel", "Small", 32, ui::kMuted, {0.5f, 0}, {sliderWidth / 2 - 60, 30}, {200, 40});
  Slider* slider = MakeSlider(controls, "PixelSizeSlider", 70, sliderWidth, options.sliderMin, options.sliderMax);

  // What the preview card's puzzle asks of the player, beside the zoom buttons.
  GameObject* statsObject = MakeRect(controls, "PreviewStats", {0, 1}, {0, 1}, {0, 1}, {60, -290}, {640, 200});
  Text* stats = AddLabel(statsObject, "", 34, ui::kInk);
  stats->alignment = TextAnchor::UpperLeft;

  // The style: Classic, the plain merge, or Smooth with its colours and dithering.
  Button* classic =
      MakeButton(controls, "StyleClassicButton", "Classic", {0, 0}, {0, 0}, {60, 430}, {240, 90}, ui::kButton, 40);
  Button* smooth =
      MakeButton(controls, "StyleSmoothButton", "Smooth", {0, 0}, {0, 0}, {316, 430}, {240, 90}, ui::kButton, 40);
  Button* dither =
      MakeButton(controls, "DitherButton", "Dither: off", {1, 0}, {1, 0}, {-60, 430}, {340, 90}, ui::kButton, 40);
  Text* coloursLabel = AddText(controls, "ColoursLabel", "Colours", 40, ui::kMuted, {0.5f, 0}, {0, 362}, {820, 60});
  Slider* colours =
      MakeSlider(controls, "ColoursSlider", 270, sliderWidth, PaletteBuilder::kMinColours, PaletteBuilder::kMaxColours);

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
      ditherText->text = m.settings.dither == DitherMode::Ordered     ? "Dither: pattern"
                         : m.settings.dither == DitherMode::Diffusion ? "Dither: diffuse"
                                                                      : "Dither: off";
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
