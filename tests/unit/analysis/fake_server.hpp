// A stand-in model server for the analysis tests: a real HTTP/1.1 server on a loopback
// port whose answer the test scripts byte by byte (stalled bodies, broken connections,
// interim heads), and which records every request it receives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::analysis::testing {

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;

  // The value of the first header with this (lower-case) name, or nullptr.
  const std::string* header(std::string_view name) const;
};

// One accepted connection, handed to the script after the request was read.
class Connection {
 public:
  Connection(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}
  // Writes all of `bytes`; false once the peer is gone.
  bool send(std::string_view bytes);
  // Waits until the peer closes the connection, the server stops or `limit` passes;
  // true when the peer closed.
  bool hold(std::chrono::milliseconds limit = std::chrono::minutes(5));
  // Ends the connection in order (the client sees the end of the stream).
  void close();
  // Ends the connection with a reset, as a crashing server does.
  void reset();

 private:
  int fd_;
  int stop_fd_;
};

using Script = std::function<void(const ReceivedRequest&, Connection&)>;

class FakeServer {
 public:
  explicit FakeServer(Script script);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string endpoint() const;
  std::vector<ReceivedRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);

  Script script_;
  int listen_fd_ = -1;
  int stop_fd_ = -1;  // an eventfd: readable once the server stops
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<ReceivedRequest> requests_;
};

// A complete answer with Content-Length and "Connection: close", then the close.
void respond(Connection& connection, int status, std::string_view body,
             std::string_view content_type = "application/json");

// A head announcing `length` body bytes, without the body.
std::string head_with_length(int status, std::size_t length);

// A port on loopback that refuses connections (bound once, then released).
std::uint16_t refused_port();

}  // namespace qv::analysis::testing
