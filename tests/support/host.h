#pragma once
#include "engine/component.h"

namespace tesserae::testing {

// A bare component for what needs one to run on (a routine, a request, a timer).
class Host : public Component {};

}  // namespace tesserae::testing
