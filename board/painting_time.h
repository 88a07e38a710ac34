// How long the player has spent painting each picture: game seconds while its board is
// shown and unfinished, not paused. Kept per picture in the preferences
// ("paint_seconds_" + name), written when the board is left, the app pauses or the
// picture is finished, so it adds up over visits. The completion dialog shows it.
#pragma once
#include <string>

#include "engine/component.h"

namespace tesserae {

class Board;

class PaintingTime : public Component {
 public:
  Board* board = nullptr;
  static std::string Key(const std::string& pictureName) { return "paint_seconds_" + pictureName; }
  // Seconds spent on the open picture, this visit included.
  float seconds() const { return stored_ + visit_; }
  // Writes this visit's seconds to the store.
  void Save();

 protected:
  void OnEnable() override;
  void OnDisable() override { Save(); }
  void OnApplicationPause(bool paused) override {
    if (paused) Save();
  }
  void Update() override;

 private:
  std::string picture_;
  float stored_ = 0;
  float visit_ = 0;
  bool finishedSaved_ = false;
};

}  // namespace tesserae
