/*
 * Maps keys to actions through a fixed switch and keeps no state but two constant tables. Pressed
 * walks the key codes, asks For about each one that went down and drops those without an action.
 * KeyFromName comes from the other side, turning a script's name into the key and shift that For
 * takes. The help lines and the names are written out separately from the switch, so a changed
 * binding has to be carried over to them by hand.
 */
#include "board/key_bindings.h"

namespace tesserae {

// Shift matters for Tab alone; the other keys give the same action with or without it.
KeyBinding KeyBindings::For(KeyCode key, bool shift) {
  if (key >= KeyCode::Alpha1 && key <= KeyCode::Alpha9)
    return {KeyAction::PickNumber, static_cast<int>(key) - static_cast<int>(KeyCode::Alpha0)};
  switch (key) {
    case KeyCode::Alpha0:
      // 0 sits after 9 on the keyboard, so it picks the tenth entry; the subtraction above would
      // give 0, which is no entry.
      return {KeyAction::PickNumber, 10};
    case KeyCode::Tab:
      return {shift ? KeyAction::PreviousNumber : KeyAction::NextNumber, 0};
    case KeyCode::LeftArrow:
      return {KeyAction::PanLeft, 0};
    case KeyCode::RightArrow:
      return {KeyAction::PanRight, 0};
    case KeyCode::UpArrow:
      return {KeyAction::PanUp, 0};
    case KeyCode::DownArrow:
      return {KeyAction::PanDown, 0};
    case KeyCode::Plus:
      return {KeyAction::ZoomIn, 0};
    case KeyCode::Minus:
      return {KeyAction::ZoomOut, 0};
    case KeyCode::Home:
      return {KeyAction::WholePicture, 0};
    case KeyCode::F:
      return {KeyAction::FindNext, 0};
    case KeyCode::Space:
      return {KeyAction::PaintFound, 0};
    case KeyCode::B:
      return {KeyAction::ToggleFill, 0};
    case KeyCode::Question:
      return {KeyAction::Help, 0};
    case KeyCode::Escape:
      return {KeyAction::Back, 0};
    default:
      // The default binding carries KeyAction::None, which Pressed filters out.
      return {};
  }
}

const std::vector<KeyBindings::HelpLine>& KeyBindings::Help() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<HelpLine> lines = {
      {"1-9, 0", "Pick one of the first ten numbers"},
      {"Tab / Shift+Tab", "Next / previous unfinished number"},
      {"Arrows", "Move the picture"},
      {"+ / -", "Zoom in / out"},
      {"Home", "Whole picture"},
      {"F", "Find the next tile"},
      {"Space", "Paint the tile found"},
      {"B", "Fill tool on / off"},
      {"?", "This help"},
      {"Esc", "Back"},
  };
  return lines;
}

bool KeyBindings::KeyFromName(const std::string& name, KeyCode& key, bool& shift) {
  // `shift` is written whatever the name, `key` only on success: after a false return it still
  // holds the caller's value.
  shift = false;
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    key = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    return true;
  }
  static const std::pair<const char*, KeyCode> names[] = {{"escape", KeyCode::Escape},
                                                          {"tab", KeyCode::Tab},
                                                          {"left", KeyCode::LeftArrow},
                                                          {"right", KeyCode::RightArrow},
                                                          {"up", KeyCode::UpArrow},
                                                          {"down", KeyCode::DownArrow},
                                                          {"plus", KeyCode::Plus},
                                                          {"minus", KeyCode::Minus},
                                                          {"home", KeyCode::Home},
                                                          {"f", KeyCode::F},
                                                          {"space", KeyCode::Space},
                                                          {"question", KeyCode::Question},
                                                          {"b", KeyCode::B}};
  // The one name with a modifier; the table's entries hold a key and nothing else.
  if (name == "shift+tab") {
    key = KeyCode::Tab;
    shift = true;
    return true;
  }
  // Names match exactly, case included: "f" is found, "F" is not.
  for (const auto& [n, k] : names)
    if (name == n) {
      key = k;
      return true;
    }
  return false;
}

std::vector<KeyBinding> KeyBindings::Pressed(const Input& input) {
  std::vector<KeyBinding> out;
  // Read once, so a held Shift applies to every key that went down this frame.
  const bool shift = input.GetKey(KeyCode::Shift);
  for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k) {
    auto key = static_cast<KeyCode>(k);
    // Shift is a modifier, not an action. GetKeyDown reports the press alone, so a held arrow pans
    // once.
    if (key == KeyCode::Shift || !input.GetKeyDown(key)) continue;
    if (KeyBinding b = For(key, shift); b.action != KeyAction::None) out.push_back(b);
  }
  return out;
}

}  // namespace tesserae
