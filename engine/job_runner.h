// Long work beside the game (an export, a big save): each job runs on a worker thread
// of its own, one job at a time in the order they were added, and hands its result
// back on the main thread in Poll. A job owns its inputs and touches no scene object,
// texture in use or store while it works. Where no thread can start (the browser build
// has none), Poll runs the job's steps itself for a few milliseconds a frame instead.
// No frame waits on a worker: Poll only looks, and a cancelled job is left to end its
// step alone and is never finished.
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tesserae {

class BackgroundJob {
 public:
  virtual ~BackgroundJob() = default;
  // What the screen calls the work while it runs ("Making the GIF").
  std::string title;
  // The next piece of the work, a few milliseconds' worth where it can be cut; off the
  // main thread. True while more remains. May throw (std::bad_alloc included): the job
  // then fails.
  virtual bool Step() = 0;
  // How far the work has come, 0 to 1; asked on the thread that runs Step, after it.
  virtual float Progress() const = 0;
  // Main thread, once Step has returned false: hand the result on.
  virtual void Finish() = 0;
  // Main thread, when a step threw; `what` says why. The runner's onFailed follows.
  virtual void Fail(const std::string& what) { (void)what; }
};

class JobRunner {
 public:
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kThreads = false;
#else
  static constexpr bool kThreads = true;
#endif
  // The share of a frame a job gets where it runs on the main thread.
  static constexpr double kSliceSeconds = 0.008;

  explicit JobRunner(bool threads = kThreads) : threads_(threads) {}
  // Cancels everything and waits for the steps under way to end.
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Main thread, after a job's Fail: what the player is told.
  std::function<void(const BackgroundJob& job, const std::string& what)> onFailed;

  // Starts `job` once those added before it are done.
  void Add(std::unique_ptr<BackgroundJob> job);
  // Drops the running job and those waiting; none of them finishes or fails.
  void CancelAll();
  // Main thread, once a frame: finishes (or fails) the job whose steps are over and
  // starts the next. Without threads, also runs steps for up to kSliceSeconds.
  void Poll();
  // Main thread: the running job and those waiting run to their ends now, each finished
  // (or failed) as Poll would; for a pause or a quit, after which frames may not come.
  // Without `handOn`, none is finished or failed: for an owner going away.
  void RunToEnd(bool handOn = true);

  // A job running or waiting.
  bool busy() const { return running_ != nullptr || !queue_.empty(); }
  // The running job (null when none) and how far it has come.
  const BackgroundJob* current() const;
  float progress() const;
  size_t waiting() const { return queue_.size(); }
  // Cancelled jobs whose step under way has not ended yet (freed in a later Poll).
  size_t draining() const { return cancelled_.size(); }

 private:
  struct Run {
    std::unique_ptr<BackgroundJob> job;
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<float> progress{0};
    std::string error;  // written by the worker before `done`
  };
  // One step with its failure caught; false once the steps are over.
  static bool StepOnce(Run& run);
  void StartNext();
  // The running job's steps are over: finished or failed (with `handOn`), and the next
  // started.
  void Complete(bool handOn = true);
  void Reap();  // joins cancelled runs whose step has ended

  bool threads_;
  std::unique_ptr<Run> running_;
  std::deque<std::unique_ptr<BackgroundJob>> queue_;
  std::vector<std::unique_ptr<Run>> cancelled_;
};

}  // namespace tesserae
