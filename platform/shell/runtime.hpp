// The task runtime, owned by the shell: a fixed pool of worker threads for the services'
// database and file work, the export and the image reader, and a few lanes of their own
// for calls that wait on a network peer. A model server may take a minute to answer;
// were those calls in the pool, a few of them would hold every database and file command
// in its queue. However many of them come, only the lanes' threads and sockets are
// held: the rest wait in a queue of their own, each holding nothing but its task.
// Nothing here runs on the main thread; answers travel back through each call's reply.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::shell {

class TaskRuntime {
 public:
  static constexpr std::size_t default_workers = 8;
  // Calls to a network peer at once, and how many more may wait for a lane.
  static constexpr std::size_t default_network_lanes = 4;
  static constexpr std::size_t default_network_queue = 1000;

  explicit TaskRuntime(std::size_t workers = default_workers, std::size_t network_lanes = default_network_lanes,
                       std::size_t network_queue = default_network_queue);
  // Stops (see stop), then waits for the network tasks still running.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues `task` for the pool; it runs on some worker thread. Never blocks on the task.
  // Dropped unrun when given after the runtime has stopped.
  void spawn(std::function<void()> task);

  // Queues `task` for the network lanes, in order: for work that waits on a peer outside
  // the process. It must not use the services, which may be gone before it ends. False,
  // with the task not taken, when `network_queue` tasks are already waiting: its caller
  // answers for it. Dropped unrun (and true) when given after the runtime has stopped.
  bool spawn_waiting(std::function<void()> task);

  // Ends the pool: running and queued tasks finish, later ones are dropped unrun (their
  // calls are never answered). Network tasks still waiting for a lane are dropped too,
  // as each may take a minute; running ones run on. Idempotent.
  void stop();

 private:
  // One queue and the threads that take from it.
  class Lanes {
   public:
    Lanes(std::size_t threads, std::size_t bound);
    // False when `bound` tasks are already queued; true when queued, or dropped after end().
    bool push(std::function<void()> task);
    // No more tasks are taken; what is queued runs first when `finish_queued`, else is
    // dropped. Idempotent.
    void end(bool finish_queued);
    // Waits for the threads, once ended.
    void join();

   private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::size_t bound_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
  };

  Lanes pool_;
  Lanes network_;
};

}  // namespace qv::shell
