// A job held at a gate the test opens, so a test can look at the game while the job
// is still at work, without timing anything: its Step waits (on a condition variable,
// never a sleep) until the gate opens, and records which thread ran it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "engine/job_runner.h"

namespace tesserae::testing {

struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> steps{0};
  std::atomic<bool> stepThreadIsMain{false};
  std::thread::id main = std::this_thread::get_id();
  int finished = 0, failed = 0;
  std::string failure;
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

class GatedJob : public BackgroundJob {
 public:
  // `steps` steps, the first held at the gate; with `throws`, the last one throws
  // std::bad_alloc. `onFinish` runs in Finish.
  GatedJob(std::shared_ptr<Gate> gate, int steps = 3, bool throws = false, std::function<void()> onFinish = {})
      : gate_(std::move(gate)), steps_(steps), throws_(throws), onFinish_(std::move(onFinish)) {
    title = "Making the test";
  }
  bool Step() override {
    gate_->stepThreadIsMain = std::this_thread::get_id() == gate_->main;
    {
      std::unique_lock<std::mutex> lock(gate_->m);
      gate_->cv.wait(lock, [this] { return gate_->open; });
    }
    done_ = ++gate_->steps;
    if (throws_ && done_ == steps_) throw std::bad_alloc();
    return done_ < steps_;
  }
  float Progress() const override { return static_cast<float>(done_) / static_cast<float>(steps_); }
  void Finish() override {
    ++gate_->finished;
    if (onFinish_) onFinish_();
  }
  void Fail(const std::string& what) override {
    ++gate_->failed;
    gate_->failure = what;
  }

 private:
  std::shared_ptr<Gate> gate_;
  int steps_;
  bool throws_;
  std::function<void()> onFinish_;
  int done_ = 0;
};

}  // namespace tesserae::testing
