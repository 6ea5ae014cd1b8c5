// The worker pool and the network lanes behind TaskRuntime.
#include "platform/shell/runtime.hpp"

namespace qv::shell {

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t network_lanes, std::size_t network_queue)
    : pool_(workers, std::numeric_limits<std::size_t>::max()), network_(network_lanes, network_queue) {}

TaskRuntime::~TaskRuntime() {
  stop();
  network_.join();
}

void TaskRuntime::stop() {
  network_.end(false);
  // The workers finish what was queued before the stop: a call the page made just before
  // its window closed (the writing pad's last save) is carried out, not lost. The
  // program's end bounds how long that may take.
  pool_.end(true);
  pool_.join();
}

void TaskRuntime::spawn(std::function<void()> task) { (void)pool_.push(std::move(task)); }

bool TaskRuntime::spawn_waiting(std::function<void()> task) { return network_.push(std::move(task)); }

TaskRuntime::Lanes::Lanes(std::size_t threads, std::size_t bound) : bound_(bound) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

bool TaskRuntime::Lanes::push(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (ending_) return true;
    if (queue_.size() >= bound_) return false;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void TaskRuntime::Lanes::end(bool finish_queued) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    if (!finish_queued) dropped.swap(queue_);
  }
  ready_.notify_all();
  // The dropped tasks go here, outside the lock: what they hold may take its time to end.
}

void TaskRuntime::Lanes::join() {
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
}

void TaskRuntime::Lanes::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace qv::shell
