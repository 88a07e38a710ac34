// Marks what the toast keeps clear of while it is shown: a bar along the top of a
// screen (a header, a top bar, the export strip), which it sits below; or, with
// `side`, a panel down the right (the side palette, the wide create screen's
// controls), which it keeps to the left of, centred in the room that leaves.
#pragma once
#include "engine/component.h"

namespace tesserae {

class ToastClearance : public Component {
 public:
  bool side = false;
};

}  // namespace tesserae
