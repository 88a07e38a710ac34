// Settings that make the game playable by more players, besides the patterns, colour
// vision and assisted taps kept beside the code that uses them:
//   "left_handed"     1 mirrors the painting screen's tools to the left (0 or missing: right)
//   "reduced_motion"  1 turns the camera flights and the celebration's motion off; the
//                     system's own reduced-motion preference (the browser's) does too
#pragma once

namespace tesserae {

class AccessibilitySettings {
 public:
  static constexpr const char* leftHandedKey = "left_handed";
  static constexpr const char* reducedMotionKey = "reduced_motion";

  static bool LeftHanded();
  static bool ReducedMotion();
  // Set by a platform that knows the system asks for less motion.
  static void SetSystemReducedMotion(bool reduced);
};

}  // namespace tesserae
