// Lays the listed rects out top to bottom, each at its own height and `spacing` apart,
// centred across, and sizes its own rect to them: a dialog sized to its content.
// Where one column would be taller than the canvas less `margin` on each side, the
// items go into two columns side by side (split where the columns come out most
// even, or at `columnBreak` where that fits), and the rect widens to hold both; the
// last `spanning` items (a Close button) then sit centred under both columns. Runs in
// every layout pass, so a turned screen is laid out as a fresh start at that size
// would be.
//
// Items are placed by their anchored position: give each an anchor and pivot at the
// top centre of this rect. An inactive item takes no room.
#pragma once
#include <vector>

#include "engine/component.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Transform;

class StackLayout : public Component, public ILayoutController {
 public:
  std::vector<Transform*> items;
  float spacing = 24;     // canvas units between items
  float paddingTop = 40;  // above the first item (room for a fixed title, say)
  float paddingBottom = 40;
  float width = 880;    // of one column, with its side padding
  float columnGap = 0;  // between the two columns
  float margin = 30;    // kept clear of the canvas edges, each side
  bool allowColumns = true;
  // In two columns: the item the second starts at, where both then fit (say, the
  // first button after a run of switches); null, or too tall, takes the most even
  // split.
  Transform* columnBreak = nullptr;
  int spanning = 0;  // trailing items laid out across both columns

  // Columns in use after the last layout (1 or 2).
  int columns() const { return columns_; }
  void SetLayout() override;

 protected:
  void Awake() override { SetLayout(); }
  void OnEnable() override { SetLayout(); }

 private:
  int columns_ = 1;
};

}  // namespace tesserae
