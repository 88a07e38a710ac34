// What a screen reader needs of the game, taken from the scene: the screen's name, the
// selected number with its tiles left, the picture's progress, and the top dialog's
// title and buttons. The browser page reads it a few times a second for its live
// region and its dialog buttons; the state dump shows it as "access".
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tesserae {

class World;

struct AccessSnapshot {
  struct Button {
    std::string name;   // the game object's name, what Press takes
    std::string label;  // what it says, or its name without "Button" for an icon
    bool operator==(const Button&) const = default;
  };
  std::string screen;      // "Library", "My Works", "Create", "Painting"
  int selectedNumber = 0;  // painting only; 0 otherwise
  int remaining = 0;       // the selected number's tiles left
  int progress = -1;       // percent painted; -1 off the painting screen
  std::string dialog;      // the top dialog's title; empty when none is open
  std::vector<Button> buttons;
  bool reducedMotion = false;  // the player's setting or the system's

  static AccessSnapshot Take(World& world);
  nlohmann::json ToJson() const;
  // Clicks the open dialog's interactable button `name`, as a tap would; false when
  // there is none of that name.
  static bool Press(World& world, const std::string& name);
};

}  // namespace tesserae
