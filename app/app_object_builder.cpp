/*
 * Assembles the app object that outlives scene loads, with three canvases of its own for the
 * fader, the toast and the export strip. Build adds GameMaster first and stops if that destroyed
 * the object; otherwise it goes on to the configuration, the job worker and the canvases. Fader
 * and toast work alike: an animator's states start tweens on an alpha value, and a service
 * component is handed the objects it drives. The toast and export parts also register providers
 * for the state dump.
 */
#include "app/app_object_builder.h"

#include <nlohmann/json.hpp>

#include "app/dump.h"
#include "app/toast_clearance.h"
#include "app/toast_placement.h"
#include "app/ui_builder.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/export_progress.h"
#include "services/game_master.h"
#include "services/job_worker.h"
#include "services/screen_fader.h"
#include "services/toast.h"

namespace tesserae {

namespace {

constexpr float kToastAnimSeconds = 0.25f;  // the hide must stay within Toast::kHideSeconds
constexpr Color kFaderColor{0, 0, 0, 1};

// Each canvas is a root of its own rather than a child of the app object, so it has to be marked
// separately to survive scene loads.
GameObject* BuildCanvas(World& world, const char* name, int sortingOrder) {
  GameObject* root = world.CreateUIObject(name);
  root->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  root->AddComponent<CanvasScaler>();
  world.DontDestroyOnLoad(root);
  return root;
}

// Clear -> FadeOut -> Out (held) -> FadeIn -> Clear; the overlay's alpha follows.
void BuildFader(World& world, GameObject* app) {
  GameObject* canvas = BuildCanvas(world, "ScreenFaderCanvas", AppObjectBuilder::kFaderSortingOrder);
  GameObject* overlayObject = world.CreateUIObject("ScreenFaderOverlay", canvas);
  overlayObject->transform().Stretch();
  Image* overlay = overlayObject->AddComponent<Image>();
  overlay->color = kFaderColor;
  overlay->color.a = 0;
  // Clear and switched off to begin with, so no full-screen image is drawn while nothing fades.
  overlay->SetEnabled(false);

  Animator* animator = app->AddComponent<Animator>();
  // Returns the action a state runs on entry. It captures pointers by value since it is called
  // long after this function has returned.
  auto fadeTo = [overlayObject, overlay](float target) {
    return [overlayObject, overlay, target] {
      // From where the overlay is now, so a fade begun mid-way never jumps.
      TweenRunner& tweens = overlayObject->world().tweens();
      // Without this a fade still running would go on writing the same alpha against the new one.
      tweens.StopAll(overlayObject);
      tweens.ValueTo(overlayObject, overlay->color.a, target, ScreenFader::DURATION,
                     [overlay](float a) { overlay->color.a = a; });
    };
  };
  animator->AddState("ScreenFader_Clear", 0);
  // State and tween both last DURATION, so the overlay is due to be fully black as the animator
  // moves on to the out state.
  animator->AddState("ScreenFader_FadeOut", ScreenFader::DURATION, ScreenFader::kOutState, fadeTo(1));
  animator->AddState(ScreenFader::kOutState, 0);
  animator->AddState("ScreenFader_FadeIn", ScreenFader::DURATION, "ScreenFader_Clear", fadeTo(0));
  // Reachable from any state, so a fade can turn round half way: a fade_in at alpha 0.4 runs from
  // 0.4 to 0, though still over the full DURATION.
  animator->AddTransition(Animator::kAnyState, "ScreenFader_FadeOut", "fade_out");
  animator->AddTransition(Animator::kAnyState, "ScreenFader_FadeIn", "fade_in");

  ScreenFader* fader = app->AddComponent<ScreenFader>();
  fader->animator = animator;
  fader->overlay = overlay;
}

// A dark rounded box under the screen's top bar with white text; it never takes taps.
void BuildToast(World& world) {
  GameObject* canvas = BuildCanvas(world, "ToastCanvas", AppObjectBuilder::kToastSortingOrder);
  GameObject* toastObject = world.CreateUIObject("Toast", canvas);
  toastObject->transform().Stretch();
  CanvasGroup* group = toastObject->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;
  group->alpha = 0;

  GameObject* background = world.CreateUIObject("ToastBackground", toastObject);
  Transform& bt = background->transform();
  // Anchored and pivoted at the top centre, so the negative offset drops the box's top edge
  // kBelowBar units below the canvas's top, and a change of size grows it downwards and evenly to
  // both sides.
  bt.anchorMin = bt.anchorMax = {0.5f, 1};
  bt.pivot = {0.5f, 1};
  bt.anchoredPosition = {0, -ToastPlacement::kBelowBar};
  bt.sizeDelta = {400, 100};
  Image* box = background->AddComponent<Image>();
  box->color = {0.1f, 0.1f, 0.1f, 0.85f};
  box->raycastTarget = false;
  MakeRounded(box, ui::kRadius);

  GameObject* message = world.CreateUIObject("ToastMessage", background);
  message->transform().Stretch();
  Text* text = message->AddComponent<Text>();
  text->color = {1, 1, 1, 1};
  text->fontSize = 40;
  text->raycastTarget = false;

  Animator* animator = toastObject->AddComponent<Animator>();
  // Fades the group's alpha, which carries the box and its text together.
  auto fadeTo = [toastObject, group](float target) {
    return [toastObject, group, target] {
      TweenRunner& tweens = toastObject->world().tweens();
      tweens.StopAll(toastObject);
      tweens.ValueTo(toastObject, group->alpha, target, kToastAnimSeconds, [group](float a) { group->alpha = a; });
    };
  };
  animator->AddState("Toast_Hidden", 0);
  animator->AddState("Toast_Show", kToastAnimSeconds, "Toast_Shown", fadeTo(1));
  animator->AddState("Toast_Shown", 0);
  animator->AddState("Toast_Hide", kToastAnimSeconds, "Toast_Hidden", fadeTo(0));
  // "show" is a flag that keeps its value, so the source states are listed one by one: from any
  // state, a flag still true could start Toast_Show again. Flipping it in mid-fade reverses from
  // the current alpha, so a hide begun at 0.6 runs from 0.6 to 0.
  for (const char* from : {"Toast_Hidden", "Toast_Hide"}) animator->AddTransition(from, "Toast_Show", "show", true);
  for (const char* from : {"Toast_Show", "Toast_Shown"}) animator->AddTransition(from, "Toast_Hide", "show", false);

  Toast* toast = toastObject->AddComponent<Toast>();
  toast->backgroundTransform = &bt;
  toast->messageTransform = &message->transform();
  auto* placement = toastObject->AddComponent<ToastPlacement>();
  placement->toast = toast;
  placement->box = &bt;

  // The state dump shows what the player reads: the message up now and those waiting.
  Dump::AddProvider("toast", [](World& w, nlohmann::json& d) {
    nlohmann::json queue = nlohmann::json::array();
    std::string shown;
    // Looks the toast up at each dump instead of capturing it, so the provider holds no pointer to
    // this copy. With no toast the message and queue are empty.
    if (Toast* t = Toast::instance) {
      shown = t->shownMessage();
      for (const Toast::AToast& a : t->queue) queue.push_back(a.msg);
    }
    d["toast"] = {{"message", shown}, {"queue", queue}};
    // Where its box is, screen pixels from the top-left, while one is up.
    if (Toast* t = Toast::instance; t && t->isShowing && t->backgroundTransform) {
      const Rect r = t->backgroundTransform->WorldRect();
      // World y grows upwards, so the top edge is flipped: on a screen 1920 high, a yMax of 1800
      // gives 120 from the top. The "rect" key is absent while no toast is up.
      d["toast"]["rect"] = {r.x, static_cast<float>(w.screen.height) - r.yMax(), r.width, r.height};
    }
  });
}

// A dark strip while a picture is being made (what, a bar, Cancel): along the top edge,
// over the top bar, clear of the palette bar, the toast and the dialogs' buttons,
// which sit lower on every shape.
void BuildExportProgress(World& world) {
  GameObject* canvas = BuildCanvas(world, "ExportProgressCanvas", AppObjectBuilder::kExportSortingOrder);
  auto* progress = canvas->AddComponent<ExportProgress>();
  GameObject* panel = MakeRect(canvas, "ExportProgress", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {920, 150});
  AddImage(panel, {0.1f, 0.1f, 0.1f, 0.9f});
  panel->AddComponent<ToastClearance>();
  // Label and bar both span 30 to 670 of the panel's 920 units. The Cancel button takes 696 to
  // 896, which leaves 26 between them; widening one means moving the other.
  Text* label =
      AddLabel(MakeRect(panel, "ExportLabel", {0, 1}, {0, 1}, {0, 1}, {30, -14}, {640, 60}), "", 36, Color::White());
  label->alignment = TextAnchor::MiddleLeft;
  GameObject* track = MakeRect(panel, "ExportBar", {0, 0}, {0, 0}, {0, 0}, {30, 30}, {640, 36});
  AddImage(track, {0.35f, 0.35f, 0.38f, 1}, false);
  GameObject* fill = MakeStretched(track, "ExportBarFill");
  // Both horizontal anchors now sit at the left edge, so the bar starts empty at the track's full
  // height.
  fill->transform().anchorMax = {0, 1};
  AddImage(fill, ui::kAccent, false);
  GameObject* cancel = MakeRect(panel, "ExportCancelButton", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-24, 0}, {200, 96});
  Button* button = AddButton(cancel, ui::kButton);
  AddLabel(MakeStretched(cancel, "Label"), "Cancel", 36, Color::White());
  button->onClick.AddListener([progress] { progress->Cancel(); });
  progress->panel = panel;
  progress->fill = &fill->transform();
  progress->label = label;
  // Only the panel is hidden. The ExportProgress component sits on the canvas, which stays active.
  panel->SetActive(false);

  Dump::AddProvider("export", [](World&, nlohmann::json& d) {
    const ExportProgress* p = ExportProgress::instance;
    // There may be no strip or no job running; the dump then shows an empty title and a progress
    // of 0.
    const BackgroundJob* job = p ? p->runner().current() : nullptr;
    d["export"] = {{"running", job ? job->title : ""}, {"progress", job ? p->runner().progress() : 0.0f}};
  });
}

}  // namespace

GameObject* AppObjectBuilder::Build(World& world, const Config& config) {
  GameObject* app = world.CreateObject("GameMaster");
  app->AddComponent<GameMaster>();
  // GameMaster's own set-up has already run inside AddComponent. Going on with a doomed copy would
  // add a second set of canvases that survive scene loads.
  if (app->destroyed()) return app;
  app->AddComponent<GameConfig>()->Apply(config);
  app->AddComponent<JobWorker>();
  BuildFader(world, app);
  BuildToast(world);
  BuildExportProgress(world);
  return app;
}

// The closure owns its copy of the configuration, so it can be called repeatedly and after the
// caller's Config is gone.
std::function<GameObject*(World&)> AppObjectBuilder::Template(Config config) {
  return [config = std::move(config)](World& world) { return Build(world, config); };
}

}  // namespace tesserae
