/*
 * Runs fades by setting animator triggers, and times their end with Timer rather than by watching
 * the animation. GotoScene chains a scene load to a fade-out; the scene-loaded listener then
 * starts the fade-in if the animator rests in the out state.
 */
#include "services/screen_fader.h"

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "services/gtil.h"
#include "services/timer.h"

namespace tesserae {

ScreenFader* ScreenFader::instance = nullptr;

ScreenFader::~ScreenFader() {
  if (instance == this) instance = nullptr;
}

void ScreenFader::Awake() {
  if (!gameObject()->destroyed()) instance = this;
  if (!animator) animator = gameObject()->GetComponent<Animator>();
}

void ScreenFader::OnEnable() {
  // The listener captures this, so it must not outlast the component; OnDisable removes it.
  sceneListener_ = world().AddSceneLoadedListener([this](int buildIndex) { OnSceneLoaded(buildIndex); });
}

void ScreenFader::OnDisable() {
  // Zero marks no registration, so a second disable removes nothing.
  if (sceneListener_) world().RemoveSceneLoadedListener(sceneListener_);
  sceneListener_ = 0;
}

void ScreenFader::Start() { GTil::Init(this); }

void ScreenFader::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void ScreenFader::FadeOut(std::function<void()> onComplete) {
  if (animator) {
    // A trigger waits until a transition takes it: a stale "fade_in" must not undo
    // this fade the moment it is over.
    animator->ResetTrigger("fade_in");
    animator->SetTrigger("fade_out");
  }
  if (overlay) overlay->SetEnabled(true);
  // The callback is moved into the timer's closure, since FadeOut returns long before it is due.
  Timer::Schedule(this, DURATION, [onComplete = std::move(onComplete)] {
    if (onComplete) onComplete();
  });
}

void ScreenFader::FadeIn(std::function<void()> onComplete) {
  if (animator) {
    animator->ResetTrigger("fade_out");
    animator->SetTrigger("fade_in");
  }
  Timer::Schedule(this, DURATION, [this, onComplete = std::move(onComplete)] {
    // Switched off only once the fade time is over, so the overlay stays visible while it clears.
    if (overlay) overlay->SetEnabled(false);
    if (onComplete) onComplete();
  });
}

void ScreenFader::GotoScene(int sceneIndex) {
  FadeOut([this, sceneIndex] { CUtils::LoadScene(world(), sceneIndex, false); });
}

void ScreenFader::OnSceneLoaded(int /*buildIndex*/) {
  if (animator && animator->GetCurrentStateName() == kOutState) FadeIn();
}

}  // namespace tesserae
