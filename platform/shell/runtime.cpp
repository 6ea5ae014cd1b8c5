// The worker pool and the own-thread tasks behind TaskRuntime.
#include "platform/shell/runtime.hpp"

#include <memory>
#include <system_error>

namespace qv::shell {

TaskRuntime::TaskRuntime(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskRuntime::~TaskRuntime() {
  stop();
  std::list<std::thread> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting = std::move(waiting_);
  }
  for (auto& thread : waiting) thread.join();
}

void TaskRuntime::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  ready_.notify_all();
  // The workers finish what was queued before the stop: a call the page made just before
  // its window closed (the writing pad's last save) is carried out, not lost. The
  // program's end bounds how long that may take.
  for (auto& worker : workers_) worker.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskRuntime::spawn_waiting(std::function<void()> task) {
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    reap();
    auto self = waiting_.emplace(waiting_.end());
    try {
      // The thread records its end under the lock, which is held until it is in the list.
      *self = std::thread([this, self, shared] {
        (*shared)();
        std::lock_guard done(mutex_);
        ended_.push_back(self);
      });
      return;
    } catch (const std::system_error&) {
      waiting_.erase(self);
      queue_.push_back([shared] { (*shared)(); });
    }
  }
  ready_.notify_one();
}

void TaskRuntime::reap() {
  for (auto ended : ended_) {
    ended->join();
    waiting_.erase(ended);
  }
  ended_.clear();
}

void TaskRuntime::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace qv::shell
