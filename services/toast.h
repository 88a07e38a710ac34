// Short messages shown one at a time in a box that fits the text (wrapped to the
// screen's width, and again when the screen changes); messages that come
// while one is up wait in a queue. Each takes the screen for its time plus the
// one-second hide.
//
// The toast's own object carries an Animator with the bool "show" (true plays the
// showing animation, false the hiding one, which lasts at most 1 s); its child
// objects are the visible toast and are active only while a message is up.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace tesserae {

class Animator;
class Transform;

class Toast : public Component {
 public:
  struct AToast {
    std::string msg;
    float time = 0;  // seconds fully shown
  };

  static constexpr float kHideSeconds = 1.0f;
  static constexpr float kBackgroundPadding = 30;  // canvas units around the text
  static constexpr float kScreenMargin = 40;       // canvas units kept free at each side
  static constexpr float kMinHeight = 100;         // the box of a one-line message
  static constexpr float kMaxWidth = 1000;         // canvas units, the box's widest

  // Set in the scene. The background's width follows the message; messageTransform's
  // object carries the Text.
  Transform* backgroundTransform = nullptr;
  Transform* messageTransform = nullptr;

  static Toast* instance;
  bool isShowing = false;
  std::deque<AToast> queue;

  void ShowMessage(const std::string& msg, float time);
  // Through the scene's toast; logged instead when there is none (a bare test world).
  static void Say(const std::string& msg, float time);
  void ShowOldestToast();
  void Show(const AToast& aToast);
  void SetMessage(const std::string& msg);
  // Sizes the box to the message, wrapped to the screen's width.
  void Layout();
  // `msg` in lines no wider than `maxWidth` (as `width` measures), broken after spaces
  // and '/', a longer piece cut where it must be; its own line breaks kept.
  static std::string Wrap(const std::string& msg, float maxWidth, const std::function<float(std::string_view)>& width);
  void Hide();
  void CompleteHiding();
  // Activates the direct children of the toast's object; the object itself stays
  // active. (Hides Component::SetEnabled, which switches the component itself.)
  void SetEnabled(bool enabled);

  // What a player sees: the message on screen (also while it hides), empty when none.
  const std::string& shownMessage() const { return shown_; }

  ~Toast() override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Animator* animator();
  std::string shown_;
  std::string message_;     // as given, before wrapping
  long laidOutScreen_ = 0;  // World::screenChanges() as of the last layout
};

}  // namespace tesserae
