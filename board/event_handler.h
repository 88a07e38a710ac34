// The drag surface over the board: forwards UI drags and the wheel to the camera, and its
// pointer-up ends continuous painting. It takes the press (so the pointer-up comes
// back to it) but a click does nothing.
#pragma once
#include "engine/component.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class MainCamera;

class EventHandler : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IScrollHandler {
 public:
  MainCamera* mainCam = nullptr;

  void OnPointerDown(PointerEventData&) override {}
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData&) override {}
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  // The wheel over the board zooms it about the pointer.
  void OnScroll(PointerEventData& e) override;
};

}  // namespace tesserae
