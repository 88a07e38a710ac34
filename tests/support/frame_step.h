#pragma once

namespace tesserae::testing {

// The step a test advances the game's clock by: one frame at 60 Hz.
inline constexpr float kDt = 1 / 60.f;

}  // namespace tesserae::testing
