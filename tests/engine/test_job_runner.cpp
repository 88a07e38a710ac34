// Jobs beside the main loop: their steps on a worker, their result handed back in
// Poll on the main thread, one at a time in order; cancelled jobs never finish; a
// throwing step fails its job; without threads, Poll runs the steps itself.
#include <gtest/gtest.h>

#include "engine/job_runner.h"
#include "tests/support/gated_job.h"

namespace tesserae::testing {
namespace {

// Polls until the runner is idle; the worker finishes on its own.
void PollUntilIdle(JobRunner& runner) {
  for (long i = 0; i < 100'000'000 && runner.busy(); ++i) {
    runner.Poll();
    std::this_thread::yield();
  }
  ASSERT_FALSE(runner.busy());
}

TEST(JobRunnerTest, StepsRunOnAWorkerAndTheResultComesBackInPollInOrder) {
  JobRunner runner;
  auto first = std::make_shared<Gate>(), second = std::make_shared<Gate>();
  std::vector<std::string> order;
  std::thread::id finishedOn;
  runner.Add(std::make_unique<GatedJob>(first, 3, false, [&] {
    order.push_back("first");
    finishedOn = std::this_thread::get_id();
  }));
  runner.Add(std::make_unique<GatedJob>(second, 1, false, [&] { order.push_back("second"); }));
  second->Open();
  for (int frame = 0; frame < 50; ++frame) runner.Poll();  // the frames go on while the job waits
  EXPECT_TRUE(runner.busy());
  EXPECT_EQ(runner.current()->title, "Making the test");
  EXPECT_EQ(runner.waiting(), 1u);
  EXPECT_EQ(first->finished, 0);
  EXPECT_EQ(second->steps, 0) << "the second waits for the first";
  first->Open();
  PollUntilIdle(runner);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(first->stepThreadIsMain);
  EXPECT_EQ(finishedOn, std::this_thread::get_id());
  EXPECT_EQ(first->steps, 3);
}

TEST(JobRunnerTest, CancelledJobsNeverFinishAndTheNextStartsAtOnce) {
  JobRunner runner;
  auto held = std::make_shared<Gate>(), queued = std::make_shared<Gate>(), next = std::make_shared<Gate>();
  runner.Add(std::make_unique<GatedJob>(held));
  runner.Add(std::make_unique<GatedJob>(queued));
  runner.Poll();
  runner.CancelAll();
  EXPECT_FALSE(runner.busy());
  EXPECT_EQ(runner.current(), nullptr);
  next->Open();
  runner.Add(std::make_unique<GatedJob>(next, 2));
  PollUntilIdle(runner);  // while the cancelled one still waits at its gate
  EXPECT_EQ(next->finished, 1);
  held->Open();  // the runner's end waits for the step under way, if it had begun
  runner.Poll();
  EXPECT_LE(held->steps, 1) << "a cancelled job ends at its step";
  EXPECT_EQ(held->finished + held->failed + queued->finished + queued->steps, 0);
}

// For a pause or a quit: every job to its end before RunToEnd returns, handed on in
// order, or, for an owner going away, not handed on at all.
TEST(JobRunnerTest, RunToEndFinishesEveryJobNowOrHandsNoneOn) {
  for (bool threads : {true, false})
    for (bool handOn : {true, false}) {
      SCOPED_TRACE(std::string(threads ? "threads" : "no threads") + (handOn ? "" : ", not handed on"));
      JobRunner runner(threads);
      auto first = std::make_shared<Gate>(), second = std::make_shared<Gate>();
      std::vector<std::string> order;
      runner.Add(std::make_unique<GatedJob>(first, 3, false, [&] { order.push_back("first"); }));
      runner.Add(std::make_unique<GatedJob>(second, 2, false, [&] { order.push_back("second"); }));
      first->Open();
      second->Open();
      runner.RunToEnd(handOn);
      EXPECT_FALSE(runner.busy());
      EXPECT_EQ(first->steps, 3);
      EXPECT_EQ(second->steps, 2);
      EXPECT_EQ(order, handOn ? (std::vector<std::string>{"first", "second"}) : std::vector<std::string>{});
    }
}

TEST(JobRunnerTest, AThrowingStepFailsItsJobOnTheMainThread) {
  for (bool threads : {true, false}) {
    JobRunner runner(threads);
    std::string told;
    runner.onFailed = [&](const BackgroundJob& job, const std::string& what) { told = job.title + ": " + what; };
    auto gate = std::make_shared<Gate>();
    gate->Open();
    runner.Add(std::make_unique<GatedJob>(gate, 2, true));
    PollUntilIdle(runner);
    EXPECT_EQ(told, "Making the test: not enough memory");
    EXPECT_EQ(gate->failed, 1);
    EXPECT_EQ(gate->failure, "not enough memory");
    EXPECT_EQ(gate->finished, 0);
  }
}

TEST(JobRunnerTest, WithoutThreadsPollRunsTheStepsOnTheMainThread) {
  JobRunner runner(false);
  auto gate = std::make_shared<Gate>();
  gate->Open();
  runner.Add(std::make_unique<GatedJob>(gate, 5));
  EXPECT_EQ(gate->steps, 0) << "nothing runs before the first Poll";
  PollUntilIdle(runner);
  EXPECT_TRUE(gate->stepThreadIsMain);
  EXPECT_EQ(gate->finished, 1);
}

}  // namespace
}  // namespace tesserae::testing
