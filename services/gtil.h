// The remote values fetch: one plain GET of the configured address when the fader
// starts; six string members of its JSON reply are copied into the preferences. It
// fails quietly (a log line, nothing stored) and is never retried.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/routine.h"

namespace tesserae {

class Component;

class GTil {
 public:
  static constexpr std::array<const char*, 6> kKeys{"ba", "ia", "ra", "bi", "ii", "ri"};
  static constexpr double kTimeoutSeconds = 10;
  // Six short values; a longer reply is not what this address serves.
  static constexpr size_t kMaxReplyBytes = size_t{64} << 10;

  // Starts PushInfo on `behaviour` with GameConfig's remoteValuesUrl; an empty (or
  // missing) address fetches nothing.
  static void Init(Component* behaviour);
  static Routine PushInfo(std::string url);
  // Copies the six members present in `text` (a JSON object) under their own names:
  // strings as they are, other values as their JSON text. Anything else stores nothing.
  static void StoreValues(std::string_view text);
};

}  // namespace tesserae
