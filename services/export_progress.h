// The bar at the foot of the screen while a picture is being made (the time-lapse GIF,
// the clean PNG, the printable sheet): what is being made, how far it has come, and a
// Cancel that drops it (and any waiting) before anything is saved. The work runs beside
// the game (JobRunner), so the game keeps drawing and taking input meanwhile.
//
// Set in the scene: `panel` (shown only while a job runs), `fill` (its width follows
// the progress, from its anchors), `label`; Cancel's button calls Cancel().
#pragma once
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/job_runner.h"

namespace tesserae {

class GameObject;
class Text;
class Transform;

class ExportProgress : public Component {
 public:
  static ExportProgress* instance;
  // Told when a job fails (out of memory, say); nothing of it is saved.
  static constexpr const char* kFailedMessage = "Couldn't make the picture";
  static constexpr float kToastSeconds = 1.5f;

  GameObject* panel = nullptr;
  Transform* fill = nullptr;
  Text* label = nullptr;

  // Runs `job` beside the game on the scene's instance; without one (a bare world, a
  // tool) to its end at once, on this thread.
  static void Run(std::unique_ptr<BackgroundJob> job);
  void Cancel();
  JobRunner& runner() { return runner_; }
  const JobRunner& runner() const { return runner_; }

  ~ExportProgress() override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Show();
  JobRunner runner_;
};

}  // namespace tesserae
