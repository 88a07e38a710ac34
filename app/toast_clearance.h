// Marks a bar along the top of a screen (a header, a top bar, the export strip): while
// it is shown, the toast sits below it, where it covers no control.
#pragma once
#include "engine/component.h"

namespace tesserae {

class ToastClearance : public Component {};

}  // namespace tesserae
