// A horizontal slider, left to right: a value between minValue and maxValue, set in
// code or by pressing and dragging along it.
//
// Implements: clamped (optionally whole-number) value, value-changed listeners (not
// called when the value does not change, nor by SetValueWithoutNotify), fill and
// handle placed by anchors from the normalised value, a press on the track jumps
// there, a press on the handle grabs it where it was touched, and the value follows
// the pointer from the first pixel of movement (no drag threshold). Tints targetGraphic
// like a Button.
// Lacks: other directions, keyboard steps, filled-image fills (the fill rect's anchors
// always move).
#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Image;
class Transform;

class Slider : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IInitializePotentialDragHandler,
               public IDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  // Children whose anchors follow the value: the fill spans 0..value, the handle sits
  // at value. Pointer positions are read in the handle's parent rect (else the fill's
  // parent, else this rect), as a standard slider's "slide area".
  Transform* fillRect = nullptr;
  Transform* handleRect = nullptr;
  Image* targetGraphic = nullptr;
  ColorBlock colors;
  SpriteState sprites;  // swapped onto targetGraphic by state where given
  UIEvent<float> onValueChanged;

  // Clamped to the range (and rounded when wholeNumbers), even after the range changed.
  float value() const { return Clamp(rawValue_); }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  // 0 at minValue, 1 at maxValue; 0 when the range is empty.
  float normalizedValue() const;
  void SetNormalizedValue(float n);
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  Color CurrentTint() const;
  // Re-places the fill and handle now (also done on every change and every frame).
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override { UpdateVisuals(); }
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void ValueFromPointer(Vec2 screenPoint);
  Transform* ClickRect() const;

  float rawValue_ = 0;
  bool pressed_ = false;
  int pointerId_ = -1;
  Vec2 lastPointer_;
  float grabOffset_ = 0;  // world x from the handle's centre to the press
};

}  // namespace tesserae
