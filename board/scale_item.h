// Settings of a pager's scale effect: the current page's child grows to scaleTo, the
// others go back to scaleNormal, over `time` seconds.
#pragma once

namespace tesserae {

struct ScaleItem {
  bool enabled = false;
  float scaleNormal = 1;
  float scaleTo = 1.2f;
  float time = 0.3f;  // seconds
};

}  // namespace tesserae
