/*
 * Builds the game's dialogs in code and hands them to DialogController as factory functions, one
 * slot per DialogType. MakeDialog assembles the shared parts, and the Build methods add buttons to
 * its panel; settings and accessibility go through MakeRowsDialog, which adds a stack layout for
 * their rows. Button callbacks hold the builder weakly and look up its hooks when clicked, so
 * screens can bind most hooks after set-up. The builder must already be owned by a shared_ptr when
 * Templates or BuildSettings runs, or those callbacks cannot reach it.
 */
#include "app/dialog_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/color_vision_preview.h"
#include "app/ui_builder.h"
#include "audio/button_music_toggle.h"
#include "audio/button_sound_toggle.h"
#include "audio/button_vibration_toggle.h"
#include "audio/pref_toggle.h"
#include "board/assist_tap.h"
#include "board/pattern_view.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_controller.h"
#include "dialogs/dialog_overlay.h"
#include "dialogs/yes_no_dialog.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/stack_layout.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/accessibility_settings.h"
#include "services/color_vision.h"

namespace tesserae {

namespace {

constexpr Color kPanelColor = ui::kPanel;
constexpr Color kInkColor{0.20f, 0.20f, 0.25f, 1};
constexpr Color kPrimaryColor = ui::kAccent;
constexpr Color kSecondaryColor = ui::kSecondary;
constexpr Color kOverlayColor{0, 0, 0, 0.6f};
constexpr float kPanelWidth = 880;
constexpr float kHiddenScale = 0.85f;  // the panel grows from this while it fades in
constexpr float kTitleTop = 36;        // from the panel's top edge to its title's

// What the show and hide states move: the whole dialog's alpha and the panel's scale.
struct DialogLook {
  CanvasGroup* group = nullptr;
  GameObject* panel = nullptr;
  TweenId tween = 0;
};

// The root is switched off before its components are added and is returned that way: BuildOverlay
// activates its own root, while a dialog stays inactive until it is shown.
GameObject* MakeRoot(World& world, const std::string& name, int sortingOrder) {
  GameObject* root = world.CreateUIObject(name);
  root->SetActive(false);
  root->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  root->AddComponent<CanvasScaler>();
  return root;
}

GameObject* MakePanel(GameObject* root, float height) {
  GameObject* panel = MakeCentred(root, "Panel", {0, 0}, {kPanelWidth, height});
  MakeRounded(AddImage(panel, kPanelColor), ui::kPanelRadius);
  return panel;
}

Text* MakeText(GameObject* parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
               float fontSize) {
  return AddLabel(MakeCentred(parent, name, position, size), text, fontSize, kInkColor);
}

Button* MakeDialogButton(GameObject* parent, const std::string& name, const std::string& label, Vec2 position,
                         Vec2 size, Color color, std::function<void()> onClick) {
  auto* button = AddButton(MakeCentred(parent, name, position, size), color);
  // An empty callback adds no listener, which lets a caller create the button first and bind its
  // click later.
  if (onClick) button->onClick.AddListener(std::move(onClick));
  AddLabel(MakeCentred(button->gameObject(), "Label", {0, 0}, size), label, 44, Color::White());
  return button;
}

// Idle -> Show on "show" (back to Idle when done), Idle -> Hide on "hide".
void AddAnimator(GameObject* root, GameObject* panel, Dialog* dialog) {
  World& world = root->world();
  // Shared, because play is copied into both state callbacks: Hide must see the tween id that Show
  // stored in order to stop it.
  auto look = std::make_shared<DialogLook>();
  look->group = root->AddComponent<CanvasGroup>();
  look->panel = panel;
  auto play = [&world, root, look](float from, float to, float seconds) {
    // Two running tweens would both write the alpha and the scale, so the earlier one is stopped
    // first.
    world.tweens().Stop(look->tween);
    auto apply = [look, from, to](float t) {
      float alpha = from + (to - from) * t;
      look->group->alpha = alpha;
      // Scale follows alpha: 0.85 at alpha 0, 0.925 at 0.5 and 1 at 1. Hiding runs the same path
      // backwards.
      float scale = kHiddenScale + (1 - kHiddenScale) * alpha;
      look->panel->transform().SetLocalScale({scale, scale, 1});
    };
    // Sets the starting look at once instead of waiting for the tween's first step; without it the
    // dialog could be drawn with the alpha left from its last state.
    apply(0);
    look->tween = world.tweens().ValueTo(root, 0, 1, seconds, apply);
  };
  auto* anim = root->AddComponent<Animator>();
  anim->AddState("Idle", 0);
  anim->AddState("Show", DialogBuilder::kShowSeconds, "Idle", [play] { play(0, 1, DialogBuilder::kShowSeconds); });
  anim->AddState("Hide", DialogBuilder::kHideSeconds, {}, [play] { play(1, 0, DialogBuilder::kHideSeconds); });
  anim->AddTransition("Idle", "Show", "show");
  anim->AddTransition("Idle", "Hide", "hide");
  dialog->anim = anim;
  // Must match the name of the state added above.
  dialog->hidingAnimation = "Hide";
}

// The parts every dialog has: canvas root, panel, animator, title and message.
template <class D>
D* MakeDialog(World& world, const std::string& name, float height, const std::string& title,
              const std::string& message) {
  GameObject* root = MakeRoot(world, name, DialogBuilder::kDialogSortingOrder);
  GameObject* panel = MakePanel(root, height);
  // The dialog component has to exist before AddAnimator runs, since that writes the animator and
  // the hiding state's name into it.
  auto* dialog = root->AddComponent<D>();
  AddAnimator(root, panel, dialog);
  // Positions are measured from the panel's centre with y upwards: for a height of 520 the title
  // sits at 180 and the message at 60.
  dialog->title = MakeText(panel, "Title", title, {0, height / 2 - 80}, {800, 90}, 56);
  dialog->message = MakeText(panel, "Message", message, {0, height / 2 - 200}, {800, 140}, 40);
  return dialog;
}

// Relies on the name "Panel" that MakePanel gives the object.
GameObject* PanelOf(Dialog* dialog) { return dialog->gameObject()->Find("Panel"); }

// A switch picture drawn in code: a rounded track with a white knob at one end, at
// the size it shows at on the reference phone and four samples a pixel each way, so
// its edges are smooth.
std::shared_ptr<Sprite> MakeSwitchSprite(bool on) {
  constexpr int kWidth = 192, kHeight = 96, kSamples = 4;
  // The track's radius is 48 and the knob's is 38; the knob's centre is at x = 48 when off and 144
  // when on.
  constexpr float kRadius = kHeight / 2.0f, kKnobInset = 10;
  const Color track = on ? Color{0.30f, 0.69f, 0.31f, 1} : Color{0.62f, 0.62f, 0.62f, 1};
  const float knobX = on ? kWidth - kRadius : kRadius;
  auto texture = Texture::Create(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      float inTrack = 0, inKnob = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = x + (sx + 0.5f) / kSamples, py = y + (sy + 0.5f) / kSamples;
          // Distance to the track's centre line, clamped to its straight part.
          const float cx = std::clamp(px, kRadius, kWidth - kRadius);
          // In the straight middle px equals cx, so this tests the vertical distance alone; past
          // either end it measures from a fixed centre, which rounds the end. A sample outside the
          // track can skip the knob test, because the knob lies wholly within the track.
          if (std::hypot(px - cx, py - kRadius) > kRadius) continue;
          inTrack += 1;
          if (std::hypot(px - knobX, py - kRadius) <= kRadius - kKnobInset) inKnob += 1;
        }
      // Leaves pixels outside the track as the texture was created, and avoids dividing zero by
      // zero below.
      if (inTrack == 0) continue;
      const float k = inKnob / inTrack;  // the knob's share of what the track covers
      const Color c = Color::Lerp(track, Color::White(), k);
      // Coverage becomes alpha. With 8 of the 16 samples in the track and 2 of those in the knob,
      // the pixel is half opaque and a quarter of the way from the track colour to white.
      texture->SetPixel(x, y, {c.r, c.g, c.b, inTrack / (kSamples * kSamples)});
    }
  auto sprite = Sprite::Create(texture);
  if (sprite) sprite->name = on ? "switch_on" : "switch_off";
  return sprite;
}

// A row a touch area tall: the label on the left, the switch on the right.
template <class T>
T* MakeToggle(GameObject* panel, const std::string& name, const std::string& label, const std::shared_ptr<Sprite>& on,
              const std::shared_ptr<Sprite>& off) {
  // The row is what a stack layout places, but the function returns the toggle inside it; callers
  // reach the row through the toggle's parent.
  GameObject* row = MakeRect(panel, name + "Row", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {760, ui::kTouch});
  MakeText(row, name + "Label", label, {-170, 0}, {400, 90}, 48)->alignment = TextAnchor::MiddleLeft;
  GameObject* o = MakeCentred(row, name, {230, 0}, {192, 96});
  auto* image = o->AddComponent<Image>();
  image->sprite = off;
  image->preserveAspect = true;
  // Enlarges the area that takes presses to at least a touch area without stretching the picture.
  image->minRaycastSize = {ui::kTouch, ui::kTouch};
  o->AddComponent<Button>();
  auto* toggle = o->AddComponent<T>();
  toggle->on = on;
  toggle->off = off;
  return toggle;
}

// A button as a stack's row: anchored at the top centre, a touch area tall.
Transform* RowOf(Button* button) {
  Transform& t = button->transform();
  t.anchorMin = t.anchorMax = {0.5f, 1};
  t.pivot = {0.5f, 1};
  // The height can grow but never shrink, and the width stays as the caller chose it.
  t.sizeDelta.y = std::max(t.sizeDelta.y, ui::kTouch);
  // The label was made at the button's first height, so it is resized with the button to stay
  // centred on it.
  if (GameObject* label = button->gameObject()->Find("Label")) label->transform().sizeDelta.y = t.sizeDelta.y;
  return &t;
}

// Anchors to the panel's top edge instead of its centre, so the object keeps its distance from
// that edge when the panel's height changes. A top of 36 becomes y = -36.
void PinToTop(GameObject* o, float top) {
  Transform& t = o->transform();
  t.anchorMin = t.anchorMax = {0.5f, 1};
  t.pivot = {0.5f, 1};
  t.anchoredPosition = {0, -top};
}

// A dialog of rows: no message line (the rows take its place), the title fixed at the
// top, sized to its rows by a stack layout on the panel.
struct RowsDialog {
  Dialog* dialog;
  GameObject* panel;
  StackLayout* stack;
};
RowsDialog MakeRowsDialog(World& world, const std::string& name, float height, const std::string& title) {
  auto* dialog = MakeDialog<Dialog>(world, name, height, title, "");
  GameObject* panel = PanelOf(dialog);
  dialog->message->gameObject()->SetActive(false);
  // A rows dialog has a null message from here on, so code that sets a message on an arbitrary
  // Dialog must check for null.
  dialog->message = nullptr;
  PinToTop(dialog->title->gameObject(), kTitleTop);
  auto* stack = panel->AddComponent<StackLayout>();
  // Rows start below the title: its 36 offset, its 90 height from MakeDialog, then a gap. Change
  // the title's height there and this must follow.
  stack->paddingTop = kTitleTop + 90 + ui::kSpaceM;
  stack->paddingBottom = ui::kSpaceL;
  stack->width = kPanelWidth;
  return {dialog, panel, stack};
}

}  // namespace

std::shared_ptr<Sprite> DialogBuilder::SwitchSprite(bool on) {
  // Both pictures are drawn on the first call, whichever is asked for, and then shared by every
  // switch. Index 0 is off and 1 is on.
  static const std::shared_ptr<Sprite> sprites[2] = {MakeSwitchSprite(false), MakeSwitchSprite(true)};
  return sprites[on ? 1 : 0];
}

Dialog* DialogBuilder::BuildOk(World& world) {
  constexpr float kHeight = 520;
  auto* dialog = MakeDialog<Dialog>(world, "OkDialog", kHeight, "Notice", "");
  dialog->enableAd = false;
  // Buttons are placed up from the bottom edge: with a height of 520 the centre is at y = -170, 90
  // above that edge.
  MakeDialogButton(PanelOf(dialog), "OkButton", "OK", {0, -kHeight / 2 + 90}, {320, 110}, kPrimaryColor, [dialog] {
    dialog->PlayButton();
    dialog->Close();
  });
  return dialog;
}

YesNoDialog* DialogBuilder::BuildYesNo(World& world) {
  constexpr float kHeight = 560;
  // Title and message start empty; whoever shows the dialog fills them in, as BuildQuitGame does.
  auto* dialog = MakeDialog<YesNoDialog>(world, "YesNoDialog", kHeight, "", "");
  // A question is no place for an advert.
  dialog->enableAd = false;
  GameObject* panel = PanelOf(dialog);
  MakeDialogButton(panel, "NoButton", "No", {-200, -kHeight / 2 + 90}, {320, 110}, kSecondaryColor,
                   [dialog] { dialog->OnNoClick(); });
  MakeDialogButton(panel, "YesButton", "Yes", {200, -kHeight / 2 + 90}, {320, 110}, kPrimaryColor,
                   [dialog] { dialog->OnYesClick(); });
  return dialog;
}

YesNoDialog* DialogBuilder::BuildQuitGame(World& world) {
  YesNoDialog* dialog = BuildYesNo(world);
  dialog->gameObject()->name = "QuitGameDialog";
  dialog->title->text = "Quit";
  dialog->message->text = "Do you want to quit the game?";
  // The world is captured by reference, so it must outlive the dialog.
  dialog->onYesClick = [&world] { world.Quit(); };
  return dialog;
}

Dialog* DialogBuilder::BuildWin(World& world) {
  constexpr float kHeight = 620;
  // Here enableAd keeps its default, unlike in BuildOk and BuildYesNo, which turn it off.
  auto* dialog = MakeDialog<Dialog>(world, "WinDialog", kHeight, "Well done!", "You finished the picture.");
  GameObject* panel = PanelOf(dialog);
  // One touch area plus a gap above the Close button, centre to centre, so areas of touch height
  // in the two rows do not overlap.
  float buttonsY = -kHeight / 2 + 90 + ui::kTouch + ui::kGap;
  MakeDialogButton(panel, "ShareButton", "Share", {-200, buttonsY}, {320, 110}, kPrimaryColor, nullptr);
  MakeDialogButton(panel, "ReplayButton", "Replay", {200, buttonsY}, {320, 110}, kPrimaryColor, nullptr);
  MakeDialogButton(panel, "CloseButton", "Close", {0, -kHeight / 2 + 90}, {320, 110}, kSecondaryColor, [dialog] {
    dialog->PlayButton();
    dialog->Close();
  });
  return dialog;
}

Dialog* DialogBuilder::BuildSettings(World& world) {
  const RowsDialog rows = MakeRowsDialog(world, "SettingsDialog", 900, "Settings");
  Dialog* dialog = rows.dialog;
  GameObject* panel = rows.panel;
  StackLayout* stack = rows.stack;

  auto on = SwitchSprite(true);
  auto off = SwitchSprite(false);
  // Items are laid out in the order they are pushed, so the order of these calls is the order on
  // screen.
  stack->items.push_back(MakeToggle<ButtonMusicToggle>(panel, "MusicToggle", "Music", on, off)->transform().parent());
  stack->items.push_back(MakeToggle<ButtonSoundToggle>(panel, "SoundToggle", "Sound", on, off)->transform().parent());
  stack->items.push_back(
      MakeToggle<ButtonVibrationToggle>(panel, "VibrationToggle", "Vibration", on, off)->transform().parent());
  // Empty when no shared_ptr owns this builder, and expired once the builder is gone; in both
  // cases the buttons below still play their click but reach no hook.
  std::weak_ptr<DialogBuilder> self = weak_from_this();
  stack->items.push_back(RowOf(
      MakeDialogButton(panel, "AdsSettingsButton", "Ads settings", {0, 0}, {560, 110}, kPrimaryColor, [dialog, self] {
        dialog->PlayButton();
        // The hook is read at the click, so one bound after the dialog was built still works.
        if (auto builder = self.lock(); builder && builder->onAdsSettings) builder->onAdsSettings();
      })));
  stack->columnBreak = stack->items.back();  // side by side: the switches, then the buttons
  stack->items.push_back(RowOf(MakeDialogButton(
      panel, "AccessibilityButton", "Accessibility", {0, 0}, {560, 110}, kPrimaryColor, [dialog, self, &world] {
        dialog->PlayButton();
        auto builder = self.lock();
        // The accessibility dialog is built afresh on each click and stacked on the settings,
        // which stay open beneath it.
        if (DialogController::instance && builder)
          DialogController::instance->ShowDialog(builder->BuildAccessibility(world), DialogShow::STACK);
      })));
  // The keyboard's keys mean nothing on a screen without one.
  if (!world.application.isMobilePlatform)
    stack->items.push_back(RowOf(
        MakeDialogButton(panel, "KeysHelpButton", "Keyboard keys", {0, 0}, {560, 110}, kPrimaryColor, [dialog, self] {
          dialog->PlayButton();
          // The settings close before the hook shows the help; the ads and backup buttons leave
          // them open.
          dialog->Close();
          if (auto builder = self.lock(); builder && builder->onKeysHelp) builder->onKeysHelp();
        })));
  // Only where the game can make and read a backup.
  auto action = [&](const char* name, const char* label, std::function<void()> DialogBuilder::*hook) {
    // Checked while building, so the backup hooks must be bound before the settings dialog is
    // made; binding one later does not add its button to a dialog already built.
    if (!(this->*hook)) return;
    // The click callback copies dialog, self and hook, because the locals that action refers to
    // are gone by then. The hook is a pointer to a member, so a click calls whatever function the
    // builder holds at that moment.
    stack->items.push_back(
        RowOf(MakeDialogButton(panel, name, label, {0, 0}, {560, 110}, kPrimaryColor, [dialog, self, hook] {
          dialog->PlayButton();
          if (auto builder = self.lock(); builder && (*builder).*hook) ((*builder).*hook)();
        })));
  };
  action("ExportWorksButton", "Export my works", &DialogBuilder::onExportWorks);
  action("ImportWorksButton", "Import", &DialogBuilder::onImportWorks);
  stack->items.push_back(
      RowOf(MakeDialogButton(panel, "CloseButton", "Close", {0, 0}, {320, 110}, kSecondaryColor, [dialog] {
        dialog->PlayButton();
        dialog->Close();
      })));
  stack->spanning = 1;  // Close, under both columns
  // Comes last, once the items, the column break and the spanning count are all set.
  stack->SetLayout();
  return dialog;
}

Dialog* DialogBuilder::BuildAccessibility(World& world) {
  const bool touch = world.application.isMobilePlatform;
  const RowsDialog rows = MakeRowsDialog(world, "AccessibilityDialog", 1000, "Accessibility");
  Dialog* dialog = rows.dialog;
  GameObject* panel = rows.panel;
  StackLayout* stack = rows.stack;
  auto on = SwitchSprite(true);
  auto off = SwitchSprite(false);
  auto row = [&](const std::string& name, const std::string& label, const char* key) {
    PrefToggle* toggle = MakeToggle<PrefToggle>(panel, name, label, on, off);
    // The rows share one component type and differ by this key, which names the preference the
    // switch stands for.
    toggle->prefKey = key;
    stack->items.push_back(toggle->transform().parent());
  };
  row("PatternsToggle", "Patterns", PatternView::prefKey);
  // A near miss needs a finger; a mouse lands where it is aimed.
  if (touch) row("AssistTapsToggle", "Assist taps", AssistTap::prefKey);
  row("LeftHandedToggle", "Left-handed", AccessibilitySettings::leftHandedKey);
  row("ReducedMotionToggle", "Reduced motion", AccessibilitySettings::reducedMotionKey);
  // Reads the setting on each call, so the same function gives the first label and the one after a
  // tap.
  auto visionText = [] { return "Colour vision: " + std::string(ColorVision::Name(ColorVision::Setting())); };
  // Made without a callback because the listener needs the label, which exists only once the
  // button has been made.
  Button* vision = MakeDialogButton(panel, "ColorVisionButton", visionText(), {0, 0}, {640, 110}, kPrimaryColor, {});
  stack->items.push_back(RowOf(vision));
  stack->columnBreak = stack->items.back();  // side by side: the switches, then the buttons
  // Not checked for null, since MakeDialogButton gives each button a "Label" child with a text;
  // renaming that child would break this line.
  Text* visionLabel = vision->gameObject()->Find("Label")->GetComponent<Text>();
  vision->onClick.AddListener([dialog, visionLabel, visionText] {
    dialog->PlayButton();
    // Each tap moves on to the next mode, back to "Normal" after the last.
    const ColorVisionMode now = ColorVision::Setting();
    // Stays 0 if the setting matches none of the modes, so the tap then picks the first. With
    // three modes, index 2 leads to (2 + 1) % 3 = 0.
    size_t next = 0;
    for (size_t i = 0; i < std::size(ColorVision::kModes); ++i)
      if (ColorVision::kModes[i] == now) next = (i + 1) % std::size(ColorVision::kModes);
    // Stored under the mode's name, not its index, so reordering the modes does not change a saved
    // choice. It must be stored before the label is refreshed, as the label is read back from the
    // setting.
    PlayerPrefs::SetString(ColorVision::prefKey, std::string(ColorVision::Name(ColorVision::kModes[next])));
    visionLabel->text = visionText();
  });
  stack->items.push_back(
      RowOf(MakeDialogButton(panel, "PreviewButton", "Preview", {0, 0}, {640, 110}, kPrimaryColor, [dialog, &world] {
        dialog->PlayButton();
        // Reads the setting at the click, so the preview follows the mode chosen with the button
        // above.
        ShowColorVisionPreview(world, ColorVision::Setting());
      })));
  stack->items.push_back(
      RowOf(MakeDialogButton(panel, "CloseButton", "Close", {0, 0}, {320, 110}, kSecondaryColor, [dialog] {
        dialog->PlayButton();
        dialog->Close();
      })));
  stack->spanning = 1;  // Close, under both columns
  stack->SetLayout();
  return dialog;
}

DialogOverlay* DialogBuilder::BuildOverlay(World& world) {
  GameObject* root = MakeRoot(world, "DialogOverlay", kOverlaySortingOrder);
  auto* image = root->AddComponent<Image>();
  image->color = kOverlayColor;
  // The image is disabled before the root is activated, so activation does not dim the screen. The
  // root itself stays active, unlike a dialog's.
  image->SetEnabled(false);
  auto* overlay = root->AddComponent<DialogOverlay>();
  root->SetActive(true);
  return overlay;
}

std::vector<DialogController::DialogTemplate> DialogBuilder::Templates() {
  // Slots are indexed by the enum's value, so RateGame must stay the highest one used here. Types
  // without an assignment below keep an empty template.
  std::vector<DialogController::DialogTemplate> slots(static_cast<size_t>(DialogType::RateGame) + 1);
  auto at = [&slots](DialogType type) -> DialogController::DialogTemplate& { return slots[static_cast<size_t>(type)]; };
  at(DialogType::QuitGame) = [](World& w) -> Dialog* { return BuildQuitGame(w); };
  // Gives null when no shared_ptr owns the builder, where shared_from_this would throw.
  std::shared_ptr<DialogBuilder> self = weak_from_this().lock();
  if (!self) Log::Warning("DialogBuilder: not shared, so the settings dialogs have no ads-settings hook");
  at(DialogType::Settings) = [self](World& w) -> Dialog* {
    // The fallback builder lives just for this call. Its hooks are empty, so the backup buttons
    // are left out, and the buttons that need a builder do nothing beyond their own click and
    // close.
    return self ? self->BuildSettings(w) : DialogBuilder().BuildSettings(w);
  };
  at(DialogType::YesNo) = [](World& w) -> Dialog* { return BuildYesNo(w); };
  at(DialogType::Ok) = [](World& w) -> Dialog* { return BuildOk(w); };
  at(DialogType::Win) = [](World& w) -> Dialog* { return BuildWin(w); };
  return slots;
}

DialogSetup DialogBuilder::SetUp(World& world) {
  DialogSetup setup;
  // Created through make_shared before Templates is called, so that the settings template can hold
  // this same builder. Hooks set later through setup.templates therefore reach the dialogs it
  // builds.
  setup.templates = std::make_shared<DialogBuilder>();
  GameObject* object = world.CreateObject("DialogController");
  setup.controller = object->AddComponent<DialogController>();
  setup.controller->baseDialogs = setup.templates->Templates();
  setup.overlay = BuildOverlay(world);
  return setup;
}

}  // namespace tesserae
