/*
 * Checks the queue that carries work from SDK threads to the main thread. Post stores a task from
 * whichever thread calls it, Drain runs the stored tasks on its own caller's thread and returns
 * how many ran, and Bind wraps a handler in a callback that posts it with its arguments.
 */
#include "ads/main_thread_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tesserae {
namespace {

// Order is promised only within one posting thread, so each thread has its own list. The lists
// need no lock, because the tasks that write them run only inside Drain.
TEST(MainThreadQueueTest, TasksPostedFromOtherThreadsRunOnTheDrainingThreadInOrderPerThread) {
  MainThreadQueue queue;
  constexpr int kThreads = 4, kEach = 250;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread::id> ranOn;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        queue.Post([&, t, i] {
          seen[t].push_back(i);
          ranOn.push_back(std::this_thread::get_id());
        });
    });
  // Joining first puts all 4 * 250 = 1000 tasks in the queue before the single Drain.
  for (auto& th : threads) th.join();
  EXPECT_TRUE(ranOn.empty()) << "nothing runs until drained";
  EXPECT_EQ(queue.Drain(), size_t{kThreads * kEach});
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), size_t{kEach});
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(s[i], i);
  }
  for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

// A drain handles just the tasks already waiting when it began; otherwise a task that posts itself
// again could keep one drain going forever.
TEST(MainThreadQueueTest, ATaskPostedWhileDrainingWaitsForTheNextDrain) {
  MainThreadQueue queue;
  int runs = 0;
  queue.Post([&] {
    ++runs;
    queue.Post([&] { ++runs; });
  });
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.size(), 1u);
  queue.Drain();
  EXPECT_EQ(runs, 2);
}

TEST(MainThreadQueueTest, BoundCallbacksCopyTheirArgumentsAndGoQuietWithTheQueue) {
  auto queue = std::make_shared<MainThreadQueue>();
  std::string heard;
  auto callback = MainThreadQueue::Bind<const std::string&>(queue, [&](const std::string& s) { heard = s; });
  {
    std::string message = "loaded";
    std::thread([&] { callback(message); }).join();
    // The caller's string changes before the drain, so hearing "loaded" proves that the callback
    // kept a copy and not the reference.
    message = "changed";
  }
  queue->Drain();
  EXPECT_EQ(heard, "loaded");
  queue.reset();
  callback("late");  // no queue, nothing to run and nothing to crash
  EXPECT_EQ(heard, "loaded");
}

}  // namespace
}  // namespace tesserae
