#include "dialogs/dialog.h"

#include "audio/sound.h"
#include "dialogs/dialog_controller.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "services/timer.h"

namespace tesserae {

namespace {
constexpr float kAdDelay = 0.1f;
const std::string kIdleState = "Idle";
}  // namespace

void Dialog::Awake() {
  if (!anim) anim = gameObject()->GetComponent<Animator>();
}

void Dialog::Start() {
  completeClosedHandler_ = onDialogCompleteClosed.AddListener([this] { OnDialogCompleteClosed(); });
  // The dialog canvas is a screen-space canvas drawn over every camera, so there is no
  // rendering camera to hand it.
}

void Dialog::Update() {
  if (!enableEscape || !world().input.GetKeyDown(KeyCode::Escape)) return;
  // Only the top dialog answers, and only once a frame: closing it brings the one
  // below back in this same frame, and that one must not close too.
  if (DialogController* controller = DialogController::instance; controller && !controller->ClaimBackKey(this)) return;
  Close();
}

void Dialog::OnDestroy() {
  if (DialogController* controller = DialogController::instance) controller->Forget(this);
}

bool Dialog::IsIdle() const { return anim && anim->GetCurrentStateName() == kIdleState; }

float Dialog::HidingAnimationLength() const {
  if (!anim || hidingAnimation.empty()) return 0;
  return std::max(0.0f, anim->StateDuration(hidingAnimation));
}

void Dialog::Show() {
  gameObject()->SetActive(true);
  if (anim && IsIdle()) {
    isShowing = true;
    anim->SetTrigger("show");
    if (onDialogOpened) onDialogOpened(this);
  }
  // Hosted on the dialog, so the request lapses if the dialog goes away first.
  if (enableAd) Timer::Schedule(this, kAdDelay, [] { CUtils::ShowInterstitialAd(); });
}

void Dialog::Close() {
  if (!isShowing) return;
  isShowing = false;
  if (anim && IsIdle() && anim->HasState(hidingAnimation)) {
    anim->SetTrigger("hide");
    Timer::Schedule(this, HidingAnimationLength(), [this] { DoClose(); });
  } else {
    DoClose();
  }
  if (onDialogClosed) onDialogClosed(this);
}

void Dialog::DoClose() {
  world().Destroy(gameObject());
  onDialogCompleteClosed.Invoke();
}

void Dialog::Hide() {
  gameObject()->SetActive(false);
  isShowing = false;
}

void Dialog::OnDialogCompleteClosed() { onDialogCompleteClosed.RemoveListener(completeClosedHandler_); }

void Dialog::PlayButton() { Sound::PlayButton(); }

}  // namespace tesserae
