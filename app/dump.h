// The state dump the automation script writes: one JSON object of what a player
// would see (screen, board, lists, toasts, dialogs, preferences, clickable UI, log).
// Screens add their own members through providers, so this file needs no game header.
#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace tesserae {

class World;

class Dump {
 public:
  using Provider = std::function<void(World&, nlohmann::json&)>;
  // A provider fills in its members; providers run in the order they were added.
  static void AddProvider(std::string name, Provider provider);
  static void RemoveProvider(const std::string& name);
  static nlohmann::json Build(World& world);
  // Every active UI object that takes clicks, with its rect in screen pixels from
  // the top-left.
  static nlohmann::json ClickableUI(World& world);
};

}  // namespace tesserae
