// The task runtime: network tasks never hold up the pool, only a few of them run at once
// while the rest wait their turn holding no thread, past a bound they are refused, and
// stopping finishes what the pool was given before it and drops what comes after.
#include "platform/shell/runtime.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <thread>

#include "tests/support/calls.hpp"
#include "tests/support/proc.hpp"

namespace {

using qv::shell::TaskRuntime;
using qv::test::thread_count;

// Set when the task holding it is destroyed, run or not.
struct Witness {
  explicit Witness(std::promise<void>& gone) : gone_(gone) {}
  ~Witness() { gone_.set_value(); }
  std::promise<void>& gone_;
};

// A bound on waiting for something that must happen, so a fault fails instead of hanging.
constexpr auto MUST_HAPPEN = std::chrono::seconds(30);

TEST(TaskRuntime, NetworkTasksLeaveThePoolFree) {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<int> started{0}, waited{0};
  {
    TaskRuntime runtime(2, 6);
    for (int i = 0; i < 6; ++i) runtime.spawn_waiting([gate, &started, &waited] {
        ++started;
        gate.wait();
        ++waited;
      });
    std::promise<void> ran;
    runtime.spawn([&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
    EXPECT_EQ(waited.load(), 0);
    EXPECT_TRUE(qv::test::eventually([&] { return started.load() == 6; }));
    open.set_value();
  }
  // The runtime ended only after every running network task had.
  EXPECT_EQ(waited.load(), 6);
}

// Two hundred network tasks that wait on their peer: four run, the others wait in order
// without a thread each, and all of them run in the end.
TEST(TaskRuntime, AtMostTheLanesRunAtOnceAndTheRestWaitTheirTurn) {
  constexpr int TASKS = 200;
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<int> running{0}, most{0}, ran{0};
  TaskRuntime runtime(1, 4, 1000);
  const std::size_t threads_before = thread_count(::getpid());
  for (int i = 0; i < TASKS; ++i) {
    ASSERT_TRUE(runtime.spawn_waiting([&, gate] {
      const int now = ++running;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      gate.wait();
      --running;
      ++ran;
    }));
  }
  ASSERT_TRUE(qv::test::eventually([&] { return running.load() == 4; }));
  std::promise<void> pool_ran;
  runtime.spawn([&pool_ran] { pool_ran.set_value(); });
  EXPECT_EQ(pool_ran.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
  EXPECT_LT(thread_count(::getpid()), threads_before + 10) << "threads made for waiting tasks";
  open.set_value();
  EXPECT_TRUE(qv::test::eventually([&] { return ran.load() == TASKS; }, 30));
  EXPECT_EQ(most.load(), 4);
}

// Past its bound the queue takes no more: the task is handed back unrun, for its caller
// to answer; once a place is free, tasks are taken again.
TEST(TaskRuntime, PastTheQueueBoundANetworkTaskIsRefused) {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<int> ran{0};
  TaskRuntime runtime(1, 1, 2);
  std::promise<void> started;
  ASSERT_TRUE(runtime.spawn_waiting([&, gate] {
    started.set_value();
    gate.wait();
    ++ran;
  }));
  ASSERT_EQ(started.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(runtime.spawn_waiting([&] { ++ran; }));
  std::promise<void> refused_gone;
  auto refused_ran = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(runtime.spawn_waiting([witness = std::make_shared<Witness>(refused_gone), refused_ran] { *refused_ran = true; }));
  EXPECT_EQ(refused_gone.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  open.set_value();
  ASSERT_TRUE(qv::test::eventually([&] { return ran.load() == 3; }));
  EXPECT_TRUE(runtime.spawn_waiting([&] { ++ran; }));
  EXPECT_TRUE(qv::test::eventually([&] { return ran.load() == 4; }));
  EXPECT_FALSE(*refused_ran);
}

// A stop drops the network tasks still waiting for a lane (each may take a minute) and
// lets the running one finish.
TEST(TaskRuntime, StoppingDropsNetworkTasksWaitingForALane) {
  std::promise<void> open, started;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<bool> running_finished{false};
  auto queued_ran = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> queued_gone;
  {
    TaskRuntime runtime(1, 1, 10);
    runtime.spawn_waiting([&, gate] {
      started.set_value();
      gate.wait();
      running_finished = true;
    });
    ASSERT_EQ(started.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
    runtime.spawn_waiting([witness = std::make_shared<Witness>(queued_gone), queued_ran] { *queued_ran = true; });
    runtime.stop();
    EXPECT_EQ(queued_gone.get_future().wait_for(MUST_HAPPEN), std::future_status::ready);
    EXPECT_FALSE(running_finished.load());
    open.set_value();
  }
  EXPECT_TRUE(running_finished.load());
  EXPECT_FALSE(*queued_ran);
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
