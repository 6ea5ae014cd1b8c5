// The task runtime, owned by the shell: a fixed pool of worker threads for the services'
// database and file work and the export, and a thread of its own for each call that
// waits on a network peer. A model server may take a minute to answer; were those calls
// in the pool, a few of them would hold every database and file command in its queue.
// Nothing here runs on the main thread; answers travel back through each call's reply.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::shell {

class TaskRuntime {
 public:
  static constexpr std::size_t default_workers = 8;

  explicit TaskRuntime(std::size_t workers = default_workers);
  // Stops the pool (see stop), then waits for the tasks on threads of their own.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues `task` for the pool; it runs on some worker thread. Never blocks on the task.
  // Dropped unrun when given after the runtime has stopped.
  void spawn(std::function<void()> task);

  // Starts `task` at once on a thread of its own, however many are running: for work
  // that waits on a peer outside the process. It must not use the services, which may be
  // gone before it ends. When no thread can be made it waits its turn in the pool.
  void spawn_waiting(std::function<void()> task);

  // Ends the pool: running and queued tasks finish, later ones are dropped unrun (their
  // calls are never answered). Tasks on threads of their own run on. Idempotent.
  void stop();

 private:
  void work();
  // Joins the own-thread tasks that have ended. Called with the lock held.
  void reap();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::list<std::thread> waiting_;
  std::vector<std::list<std::thread>::iterator> ended_;
};

}  // namespace qv::shell
