// The development host's watch over its connections, so that no client without the token
// holds places the token holder needs: a request's head must be in within HEAD_TIME of the
// connection's start (or of the answer before it), however slowly its bytes come; and at
// most UNTRUSTED_LIMIT connections that have not yet sent the token are kept at once (on
// loopback every client has the same address, so the token is what tells them apart):
// past it the oldest of them still waiting for a head is cut. A connection is cut by
// shutting its socket down, which its own server thread then sees as the client gone.
// Once a connection has shown the token it is the server's alone, under its idle time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <thread>

namespace qv::devhost {

class ConnectionWatch {
 public:
  static constexpr std::chrono::seconds HEAD_TIME{10};
  static constexpr std::size_t UNTRUSTED_LIMIT = 64;

  struct Connection;

  ConnectionWatch();
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // A connection accepted on `socket`, waiting for its first head; its handle until closed().
  Connection* opened(int socket);
  // A request's head is in; `with_token` when it carried the run's token.
  void head_in(Connection* connection, bool with_token);
  // A request's answer is sent: the connection waits for its next head.
  void answered(Connection* connection);
  // The connection has closed: the handle is no longer used.
  void closed(Connection* connection);

 private:
  using Clock = std::chrono::steady_clock;
  void watch();
  void cut(Connection& connection);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<Connection> connections_;  // oldest first
  std::size_t untrusted_ = 0;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace qv::devhost
