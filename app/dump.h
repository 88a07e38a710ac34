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
  // `reachable`: a press at its centre reaches it (no dialog covers it); `clip`: the
  // viewport of the scroll view it moves in, where it is in one; `grid`: the grid it is
  // a cell of, where it is one.
  static nlohmann::json ClickableUI(World& world);
  // Every text drawn: its box (rect) in screen pixels, the lines drawn, their size in
  // screen pixels, and whether it fits its box without an ellipsis.
  static nlohmann::json Texts(World& world);
};

}  // namespace tesserae
