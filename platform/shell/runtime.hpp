// The task runtime: a fixed pool of worker threads owned by the shell. Asynchronous
// commands and the services' blocking work run here, never on the main thread; their
// answers travel back through each call's reply channel.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::shell {

class TaskRuntime {
 public:
  static constexpr std::size_t default_workers = 8;

  explicit TaskRuntime(std::size_t workers = default_workers);
  // Finishes the tasks already queued, then joins the workers.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues `task`; it runs on some worker thread. Never blocks on the task.
  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace qv::shell
