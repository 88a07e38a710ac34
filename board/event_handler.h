// The drag surface over the board: forwards UI drags and the wheel to the camera, and its
// pointer-up ends continuous painting. It takes the press (so the pointer-up comes
// back to it); a double click zooms.
#pragma once
#include <cstdint>

#include "board/double_tap_zoom.h"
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
  // A double click or double tap zooms (DoubleTapZoom); a tap that painted or marked
  // a tile is painting, not half of one.
  void OnPointerClick(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  // The wheel over the board zooms it about the pointer.
  void OnScroll(PointerEventData& e) override;

 private:
  DoubleTapZoom doubleTap_;
  uint64_t boardChangesAtLastTap_ = 0;
};

}  // namespace tesserae
