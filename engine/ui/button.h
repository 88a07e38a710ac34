// A push button: press and release on it fires onClick once.
//
// Implements: interactable (own flag and every CanvasGroup above), press state, a
// colour tint on its target image for normal / pressed / disabled, a sprite swap for
// the same states where sprites are given, and click listeners. A drag that leaves the button for a scroll view above
// it takes the press away, so that gesture never clicks (the event system does this). Lacks: hover (highlighted) and
// selected states, keyboard navigation, tint fades, animation transitions.
//
// Also home of UIEvent (the listener list the UI widgets share) and ColorBlock.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class GameObject;
class Image;
class Sprite;

// Listeners called in the order added. A listener may add or remove listeners, or
// destroy the sender, while it runs: Invoke works on a copy of the list.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  // The id is for RemoveListener; ids are never reused within one event.
  int AddListener(Listener listener) {
    if (!listener) return 0;
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke(Args... args) const {
    std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) e.fn(args...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

// Tints a selectable multiplies over its graphic's own colour.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
};

// Sprites a selectable swaps onto its graphic by state; no normal sprite: none swapped.
struct SpriteState {
  std::shared_ptr<Sprite> normal, pressed, disabled;
};

enum class SelectState { Normal, Pressed, Disabled };
// Shows `state` on a selectable's graphic: the state's tint over its colour and, where
// sprites are given, the state's sprite (the normal one where the state has none).
void ShowSelectState(Image* target, const ColorBlock& colors, const SpriteState& sprites, SelectState state);

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  bool interactable = true;
  // Tinted to show the state. Null: the Image on this object, looked up on Awake and
  // Start. Must live as long as the button (this object or a child).
  Image* targetGraphic = nullptr;
  ColorBlock colors;
  SpriteState sprites;
  // Screen pixels the button's children (its label, its icon) move down while it is
  // held, with a pressed sprite that sinks the body by as much; 0 keeps them still.
  float sinkPixels = 0;
  UIEvent<> onClick;

  // The own flag and no CanvasGroup above says otherwise.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  // What the target graphic is tinted with now.
  Color CurrentTint() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;

  // False when an enabled CanvasGroup on `object` or above is not interactable.
  static bool GroupsAllowInteraction(const GameObject* object);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override { RefreshTint(); }
  void OnDisable() override;
  void LateUpdate() override { RefreshTint(); }

 private:
  void FindTarget();
  void RefreshTint();
  // Moves the children to the sink the state calls for (their offset kept in local
  // units, so letting go puts them back exactly).
  void Sink(bool down);
  bool pressed_ = false;
  float sunk_ = 0;
};

}  // namespace tesserae
