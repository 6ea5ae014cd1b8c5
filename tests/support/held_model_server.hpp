// Test support: a model server on loopback whose replies to prompts holding the word
// "held" wait until the test lets them go (or 30 s pass); other prompts are answered at
// once. Each reply is an analysis record whose summary says which kind it answered:
// "summary of the held" or "summary of the other".
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qv::test {

class HeldModelServer {
 public:
  HeldModelServer() {
    // Room for many held replies at once, and one more to answer.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.Post("/api/generate", [this](const httplib::Request& req, httplib::Response& res) {
      const bool held = req.body.find("held") != std::string::npos;
      if (held) {
        std::unique_lock lock(mutex_);
        ++holding_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
        --holding_;
      }
      const std::string summary = held ? "summary of the held" : "summary of the other";
      res.set_content(R"({"response":"{\"summary\":\")" + summary +
                          R"(\",\"tags\":[\"t\"],\"entities\":[],\"connections\":[]}"})",
                      "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~HeldModelServer() {
    release();
    server_.stop();
    thread_.join();
  }
  HeldModelServer(const HeldModelServer&) = delete;
  HeldModelServer& operator=(const HeldModelServer&) = delete;

  // Waits (at most 30 s) until `count` replies are being held; whether they are.
  bool wait_until_holding(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return holding_ >= count; });
  }
  // How many replies are being held now.
  int holding() {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  // Lets every held reply go, and answers later held prompts at once.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int holding_ = 0;
  bool released_ = false;
};

}  // namespace qv::test
