#include "services/toast.h"

#include <cmath>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/text.h"
#include "services/timer.h"

namespace tesserae {

Toast* Toast::instance = nullptr;

Toast::~Toast() {
  if (instance == this) instance = nullptr;
}

void Toast::Awake() {
  // A copy on an object that is already being destroyed (a second app object) must
  // not take over from the live one.
  if (!gameObject()->destroyed()) instance = this;
  SetEnabled(false);
}

void Toast::Start() {
  // Children built after the component was added start hidden too.
  if (!isShowing) SetEnabled(false);
}

void Toast::OnDestroy() {
  if (instance == this) instance = nullptr;
}

Animator* Toast::animator() { return gameObject()->GetComponent<Animator>(); }

void Toast::ShowMessage(const std::string& msg, float time) {
  // A time that never runs out would hold up every later message.
  if (!std::isfinite(time) || time < 0) time = 0;
  queue.push_back({msg, time});
  ShowOldestToast();
}

void Toast::ShowOldestToast() {
  if (queue.empty() || isShowing) return;
  AToast next = std::move(queue.front());
  queue.pop_front();
  Show(next);
}

void Toast::Show(const AToast& aToast) {
  SetMessage(aToast.msg);
  SetEnabled(true);
  if (Animator* a = animator()) a->SetBool("show", true);
  Invoke([this] { Hide(); }, aToast.time);
  isShowing = true;
  shown_ = aToast.msg;
}

void Toast::SetMessage(const std::string& msg) {
  Text* text = messageTransform ? messageTransform->gameObject->GetComponent<Text>() : nullptr;
  if (!text) {
    Log::Warning("Toast has no message text; not shown: " + msg);
    return;
  }
  text->text = msg;
  // The text's size is known once it has been laid out, so the box follows next frame.
  Timer::Schedule(this, 0, [this] {
    Text* laidOut = messageTransform ? messageTransform->gameObject->GetComponent<Text>() : nullptr;
    if (laidOut && backgroundTransform)
      backgroundTransform->SetSizeWithCurrentAnchors(0, laidOut->preferredWidth() + kBackgroundPadding);
  });
}

void Toast::Hide() {
  if (Animator* a = animator()) a->SetBool("show", false);
  Invoke([this] { CompleteHiding(); }, kHideSeconds);
}

void Toast::CompleteHiding() {
  SetEnabled(false);
  isShowing = false;
  shown_.clear();
  ShowOldestToast();
}

void Toast::SetEnabled(bool enabled) {
  for (Transform* child : transform().children()) child->gameObject->SetActive(enabled);
}

}  // namespace tesserae
