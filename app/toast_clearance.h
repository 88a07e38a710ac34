// Marks what the toast keeps clear of while it is shown: a bar along the top of a
// screen (a header, a top bar, the export strip), which it sits below; or, with
// `side`, a panel down the right (the side palette, the wide create screen's
// controls), which it keeps to the left of, centred in the room that leaves.
// The marks shown keep a list of themselves, so placing a toast walks no scene.
#pragma once
#include <vector>

#include "engine/component.h"

namespace tesserae {

class ToastClearance : public Component {
 public:
  bool side = false;

  // Every mark active and enabled now, in any world (a test may run two).
  static const std::vector<ToastClearance*>& Shown() { return shown_; }
  ~ToastClearance() override { std::erase(shown_, this); }

 protected:
  void OnEnable() override { shown_.push_back(this); }
  void OnDisable() override { std::erase(shown_, this); }

 private:
  static inline std::vector<ToastClearance*> shown_;
};

}  // namespace tesserae
