// Turns the ScrollRect on the same object into a pager: the content is divided into
// `screens` equal pages, and when a drag ends the view glides to a page — the next or
// previous one after a fast flick, otherwise the nearest.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "board/scale_item.h"
#include "engine/component.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class GameObject;
class ScrollRect;
class Text;

class SnapScrollRect : public Component, public IDragHandler, public IEndDragHandler {
 public:
  int screens = 1;
  std::vector<float> points;  // normalised position of each page
  int speed = 10;
  float stepSize = 0;
  ScrollRect* scroll = nullptr;  // found on Awake
  bool lerp = false;
  // A vertical pager whose first page is at the top (a list read downwards) rather
  // than at the bottom.
  bool firstPageAtTop = false;
  float target = 0;
  int index = 0;
  std::vector<GameObject*> indicators;  // one a page; only the current one is active
  Text* tabName = nullptr;              // optional page label
  std::string tabNamePrefix;
  ScaleItem scaleItem;
  std::function<void(int)> onPageChanged;

  // Flick speed (canvas units a second) above which the drag turns a page.
  static constexpr float flickVelocity = 100;

  void InitPoints(int _screens);
  void SetPage(int pageIndex);
  void MoveToPage(int pageIndex);
  void NextPage();
  void PreviousPage();
  // Index of the entry nearest to f: the strictly smallest distance, the earlier
  // entry on a tie, 0 for an empty list.
  static int FindNearest(float f, const std::vector<float>& array);
  void UpdateIndicator();
  void ScaleEffect(int index, bool immediate);

  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  int ClampPage(int p) const;
  bool Horizontal() const;
  float Position() const;
  void SetPosition(float v);
};

}  // namespace tesserae
