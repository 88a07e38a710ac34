// Set-up that a benchmark's repetitions, and the benchmarks after it, may share: a
// board opened on the painting screen is a second's work at 4096², far more than most
// benchmarks time, and the game's static bindings (the preferences, the game state)
// allow one headless platform at a time. So one thing is kept, the last asked for:
// asking for another lets the kept one go first, and so does Drop(), which every rig
// with a platform of its own calls before it starts one. The benchmarks' main lets it
// go after the run.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace tesserae::bench {

struct KeptSlot {
  std::string key;
  std::shared_ptr<void> thing;
};
inline KeptSlot& Slot() {
  static KeptSlot slot;
  return slot;
}

inline void Drop() {
  KeptSlot& s = Slot();
  s.thing.reset();
  s.key.clear();
}

// The kept T for `key`, made by `make` unless it is the one kept.
template <class T>
T& Keep(const std::string& key, const std::function<std::shared_ptr<T>()>& make) {
  KeptSlot& s = Slot();
  if (s.key != key || !s.thing) {
    Drop();
    std::shared_ptr<T> made = make();
    s.thing = made;
    s.key = key;
  }
  return *static_cast<T*>(s.thing.get());
}

}  // namespace tesserae::bench
