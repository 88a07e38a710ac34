// The completion dialog's extras: Watch (the time-lapse, played on the board), the
// time-lapse as a GIF, the clean enlarged PNG and the printable sheet (a PDF), each
// made beside the game (ExportProgress shows how far, and cancels) and shared through
// the platform's share sheet. Watch and the GIF need a recording: a picture
// finished before recordings were kept has neither. Sits on the completion dialog;
// each time the dialog shows, it looks the open picture's recording up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace tesserae {

class BackgroundJob;
class GameController;
class GameObject;
class Texture;
class TimeLapsePlayer;
class World;

class CompletionExtras : public Component {
 public:
  GameController* controller = nullptr;
  TimeLapsePlayer* player = nullptr;
  GameObject* watchButton = nullptr;
  GameObject* gifButton = nullptr;
  static constexpr float kWatchDelaySeconds = 0.4f;  // the dialog's slide, and a little
  static constexpr float kToastSeconds = 1.5f;

  // Set by a card's Watch: the next showing of the dialog plays the time-lapse.
  static bool watchOnShow;
  // The open picture's recording, as of the dialog's last showing.
  const std::vector<uint32_t>& recording() const { return recording_; }

  void OnWatch();
  void OnShareGif();
  void OnSharePng();
  void OnPrintSheet();
  // The open picture's printable sheet, finished or not, to the share sheet once made.
  static bool SharePrintSheet(World& world);
  // The open picture's file names as shared.
  static std::string GifName(const std::string& picture) { return picture + "-timelapse.gif"; }
  static std::string PngName(const std::string& picture) { return picture + ".png"; }
  static std::string SheetName(const std::string& picture) { return picture + "-sheet.pdf"; }
  // The exports of the open picture (its name from GameState), as jobs that share
  // their file once made. `color` must not be written while they run.
  static std::unique_ptr<BackgroundJob> GifJobFor(World& world, std::shared_ptr<const Texture> color,
                                                  std::shared_ptr<const Texture> gray, std::vector<uint32_t> recording);
  static std::unique_ptr<BackgroundJob> PngJobFor(World& world, std::shared_ptr<const Texture> color);
  static std::unique_ptr<BackgroundJob> SheetJobFor(World& world, std::shared_ptr<const Texture> color);
  // `bytes` to the share sheet as `fileName`; a toast when there are none (the export
  // failed) or nothing to share them with.
  static bool ShareBytes(World& world, const std::string& fileName, const std::vector<uint8_t>& bytes);

 protected:
  void OnEnable() override;

 private:
  bool Share(const std::string& fileName, const std::vector<uint8_t>& bytes);
  std::vector<uint32_t> recording_;
};

}  // namespace tesserae
