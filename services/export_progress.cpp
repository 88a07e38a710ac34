/*
 * Queues jobs on a runner and mirrors its state in the panel, label and bar. Run hands a job to
 * the component registered by Awake, or steps it to completion on the spot when there is none.
 * After that Update polls the runner and Show redraws from it, until OnDestroy unregisters the
 * component and cancels its jobs.
 */
#include "services/export_progress.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "services/toast.h"

namespace tesserae {

ExportProgress* ExportProgress::instance = nullptr;

ExportProgress::~ExportProgress() {
  // The check lets a newer instance keep its registration when an older one goes.
  if (instance == this) instance = nullptr;
}

void ExportProgress::Awake() {
  if (!gameObject()->destroyed()) instance = this;
  runner_.onFailed = [](const BackgroundJob&, const std::string&) { Toast::Say(kFailedMessage, kToastSeconds); };
}

void ExportProgress::OnDestroy() {
  if (instance == this) instance = nullptr;
  runner_.CancelAll();
}

void ExportProgress::Run(std::unique_ptr<BackgroundJob> job) {
  if (!job) return;
  if (instance) {
    instance->runner_.Add(std::move(job));
    instance->Show();
    return;
  }
  try {
    while (job->Step()) {
    }
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, so this path builds no log text while memory is
    // short.
    job->Fail("not enough memory");
    Toast::Say(kFailedMessage, kToastSeconds);
    return;
  } catch (const std::exception& e) {
    Log::Error("Jobs: '" + job->title + "' failed: " + e.what());
    job->Fail(e.what());
    Toast::Say(kFailedMessage, kToastSeconds);
    return;
  }
  job->Finish();
}

void ExportProgress::Cancel() {
  if (const BackgroundJob* job = runner_.current()) Log::Info("Jobs: '" + job->title + "' cancelled");
  runner_.CancelAll();
  // Update returns early once the runner is idle, so the bar is refreshed here.
  Show();
}

void ExportProgress::Update() {
  if (!runner_.busy() && runner_.draining() == 0) return;
  runner_.Poll();
  Show();
}

void ExportProgress::Show() {
  const BackgroundJob* job = runner_.current();
  if (panel && panel->activeSelf() != (job != nullptr)) panel->SetActive(job != nullptr);
  if (!job) return;
  if (label) {
    std::string text = job->title;
    if (size_t more = runner_.waiting()) text += " (" + std::to_string(more) + " more waiting)";
    if (label->text != text) label->text = text;
  }
  if (fill) {
    const float p = std::clamp(runner_.progress(), 0.0f, 1.0f);
    // Whole hundredths, so a bar that did not move leaves the frame as it was.
    const float at = std::round(p * 100) / 100;
    // Progress 0.456 and 0.459 both give 0.46, so the anchor is written once.
    if (fill->anchorMax.x != at) fill->anchorMax = {at, fill->anchorMax.y};
  }
}

}  // namespace tesserae
