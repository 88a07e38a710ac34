// Paints every vertex of the mesh on its own object one colour when it starts.
#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tesserae {

class ExampleClass : public Component {
 public:
  Color color{1, 1, 1, 1};

 protected:
  void Start() override;
};

}  // namespace tesserae
