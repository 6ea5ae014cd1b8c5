// The task runtime: tasks on threads of their own never hold up the pool, and stopping
// finishes what was given before it and drops what comes after.
#include "platform/shell/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <thread>

namespace {

using qv::shell::TaskRuntime;

// Set when the task holding it is destroyed, run or not.
struct Witness {
  explicit Witness(std::promise<void>& gone) : gone_(gone) {}
  ~Witness() { gone_.set_value(); }
  std::promise<void>& gone_;
};

// A bound on waiting for something that must happen, so a fault fails instead of hanging.
constexpr auto MUST_HAPPEN = std::chrono::seconds(30);

TEST(TaskRuntime, TasksOnThreadsOfTheirOwnLeaveThePoolFree) {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<int> waited{0};
  {
    TaskRuntime runtime(2);
    for (int i = 0; i < 6; ++i) runtime.spawn_waiting([gate, &waited] {
        gate.wait();
        ++waited;
      });
    std::promise<void> ran;
    runtime.spawn([&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
    EXPECT_EQ(waited.load(), 0);
    open.set_value();
  }
  // The runtime ended only after every task on a thread of its own had.
  EXPECT_EQ(waited.load(), 6);
}

TEST(TaskRuntime, StoppingFinishesRunningAndQueuedTasks) {
  TaskRuntime runtime(1);
  std::promise<void> started, open;
  std::shared_future<void> gate = open.get_future().share();
  bool running_finished = false;
  runtime.spawn([&] {
    started.set_value();
    gate.wait();
    running_finished = true;
  });
  bool queued_ran = false;
  runtime.spawn([&] { queued_ran = running_finished; });
  ASSERT_EQ(started.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);

  std::thread stopping([&] { runtime.stop(); });
  // The gate opens only once the stop is in force: a task given then is dropped unrun.
  std::list<std::promise<void>> probes;
  for (bool refused = false; !refused;) {
    auto dropped = probes.emplace_back().get_future();
    runtime.spawn([witness = std::make_shared<Witness>(probes.back())] {});
    refused = dropped.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
  }
  open.set_value();
  stopping.join();
  // The queued task ran, after the one that was running when the stop came.
  EXPECT_TRUE(running_finished);
  EXPECT_TRUE(queued_ran);

  // Tasks given after the stop are dropped unrun, in either lane.
  std::promise<void> late_gone, late_waiting_gone;
  auto late_ran = std::make_shared<std::atomic<bool>>(false);
  runtime.spawn([witness = std::make_shared<Witness>(late_gone), late_ran] { *late_ran = true; });
  runtime.spawn_waiting([witness = std::make_shared<Witness>(late_waiting_gone), late_ran] { *late_ran = true; });
  EXPECT_EQ(late_gone.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
  EXPECT_EQ(late_waiting_gone.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
  EXPECT_FALSE(*late_ran);
}

}  // namespace
