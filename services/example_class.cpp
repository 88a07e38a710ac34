/*
 * Replaces the mesh's colours with one shared value, or logs a warning and changes nothing when
 * the object has no mesh.
 */
#include "services/example_class.h"

#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/renderers.h"

namespace tesserae {

void ExampleClass::Start() {
  auto* renderer = gameObject()->GetComponent<MeshRenderer>();
  if (!renderer || !renderer->mesh) {
    Log::Warning("ExampleClass on '" + gameObject()->name + "' has no mesh to colour");
    return;
  }
  Mesh& mesh = *renderer->mesh;
  // The array needs exactly one entry a vertex.
  mesh.SetColors(std::vector<Color>(mesh.vertices().size(), color));
}

}  // namespace tesserae
