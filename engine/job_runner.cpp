/*
 * Moves one job at a time from queue_ through running_ to Complete, which hands it on and starts
 * the next. A joinable thread marks a run whose worker loops over StepOnce while Poll watches
 * done; without one, Poll calls StepOnce itself. A cancelled threaded run goes to cancelled_,
 * where Reap or the destructor joins it.
 */
#include "engine/job_runner.h"

#include <chrono>
#include <exception>
#include <new>
#include <system_error>

#include "engine/log.h"

namespace tesserae {

JobRunner::~JobRunner() {
  CancelAll();
  for (auto& run : cancelled_)
    if (run->thread.joinable()) run->thread.join();
}

void JobRunner::Add(std::unique_ptr<BackgroundJob> job) {
  if (!job) return;
  queue_.push_back(std::move(job));
  if (!running_) StartNext();
}

void JobRunner::CancelAll() {
  queue_.clear();
  if (!running_) return;
  running_->cancel = true;
  // The worker still uses its Run through a raw pointer, so the Run is kept until joined; one
  // without a thread is destroyed by the reset below.
  if (running_->thread.joinable()) cancelled_.push_back(std::move(running_));
  running_.reset();
}

const BackgroundJob* JobRunner::current() const { return running_ ? running_->job.get() : nullptr; }

float JobRunner::progress() const { return running_ ? running_->progress.load() : 0.0f; }

bool JobRunner::StepOnce(Run& run) {
  try {
    bool more = run.job->Step();
    run.progress = run.job->Progress();
    return more;
  } catch (const std::bad_alloc&) {
    run.error = "not enough memory";
  } catch (const std::exception& e) {
    run.error = e.what();
  } catch (...) {
    run.error = "unknown failure";
  }
  return false;
}

void JobRunner::StartNext() {
  if (queue_.empty()) return;
  auto run = std::make_unique<Run>();
  run->job = std::move(queue_.front());
  queue_.pop_front();
  if (threads_) {
    // Stays valid when run moves into running_ or cancelled_, as only the unique_ptr moves, not
    // the Run.
    Run* r = run.get();
    try {
      run->thread = std::thread([r] {
        while (!r->cancel.load(std::memory_order_relaxed) && StepOnce(*r)) {
        }
        // Pairs with the acquire loads in Poll and Reap, so error and the job's results are
        // visible once done reads true.
        r->done.store(true, std::memory_order_release);
      });
    } catch (const std::system_error& e) {
      // No thread to be had: this runner slices the main thread's frames from now on.
      Log::Warning(std::string("Jobs: no worker thread (") + e.what() + "); running beside the frames instead");
      threads_ = false;
    }
  }
  running_ = std::move(run);
}

void JobRunner::Reap() {
  for (size_t i = 0; i < cancelled_.size();) {
    if (cancelled_[i]->done.load(std::memory_order_acquire)) {
      cancelled_[i]->thread.join();
      cancelled_.erase(cancelled_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void JobRunner::Poll() {
  Reap();
  if (!running_) return;
  Run& run = *running_;
  if (!run.thread.joinable()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSliceSeconds);
    bool more = true;
    // The clock is read after a step, so at least one runs per Poll, and a 20 ms step overruns the
    // 8 ms slice.
    while ((more = StepOnce(run)) && std::chrono::steady_clock::now() < until) {
    }
    if (more) return;
  } else {
    if (!run.done.load(std::memory_order_acquire)) return;
    run.thread.join();
  }
  Complete();
}

void JobRunner::RunToEnd(bool handOn) {
  while (running_) {
    Run& run = *running_;
    if (run.thread.joinable()) {
      run.thread.join();
    } else {
      while (StepOnce(run)) {
      }
    }
    Complete(handOn);
  }
}

void JobRunner::Complete(bool handOn) {
  // Out of the runner before it is handed on, so Finish may add the next job.
  std::unique_ptr<Run> finished = std::move(running_);
  if (handOn && finished->error.empty()) {
    finished->job->Finish();
  } else if (handOn) {
    Log::Error("Jobs: '" + finished->job->title + "' failed: " + finished->error);
    finished->job->Fail(finished->error);
    if (onFailed) onFailed(*finished->job, finished->error);
  }
  // Finish, Fail or onFailed may have added a job that Add already started; starting another would
  // replace a live run.
  if (!running_) StartNext();
}

}  // namespace tesserae
