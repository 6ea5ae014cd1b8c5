// The stand-in model server: one thread accepting, one thread per connection running
// the test's script. An eventfd wakes every waiting thread when the server stops, so a
// script that stalls never holds up the end of a test.
#include "fake_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace qv::analysis::testing {

namespace {

// Lower-cases byte by byte through unsigned char, so bytes above 0x7F never reach std::tolower as
// negative values. Header names are stored in this form, which is why header() lookups must pass
// lower-case names.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Strips only spaces and tabs, the optional white space around a header value; a stray CR or any
// other byte stays in the value.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads one request; false when the peer sent no complete one.
bool read_request(int fd, ReceivedRequest& request) {
  std::string data;
  char buffer[65536];
  std::size_t head_end = std::string::npos;
  // Keeps receiving until the blank line that ends the head shows up. A peer that closes or fails
  // first gives false, and any bytes read past the blank line become the start of the body.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  // The head excludes the closing CRLFCRLF, so the last header line has no trailing CRLF and the
  // header loop ends when find returns npos.
  const std::string_view head(data.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  // The method runs up to the first space and the target lies between the first and last space, so
  // "GET /a b HTTP/1.1" gives target "/a b". A line with fewer than two spaces is refused.
  const auto sp1 = request_line.find(' ');
  const auto sp2 = request_line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return false;
  request.method = std::string(request_line.substr(0, sp1));
  request.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
  std::size_t length = 0;
  // Each pass skips the two CRLF bytes of the previous line. Lines without a colon are skipped but
  // still advance line_end.
  while (line_end != std::string_view::npos && line_end < head.size()) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const auto line = head.substr(start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = lower(std::string(line.substr(0, colon)));
    auto value = std::string(trim(line.substr(colon + 1)));
    // If Content-Length appears twice, the last one sets the length, while both stay in headers.
    if (name == "content-length") length = std::stoul(value);
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  // Reading stops once at least `length` bytes are held; bytes past that length are kept in the
  // body, not trimmed.
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// A linear scan with an exact comparison that returns the first match, so duplicate headers yield
// the earliest value.
const std::string* ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a vanished peer into an
// error return instead of a SIGPIPE that would end the test process.
bool Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Remaining time is recomputed on every pass, so data that wakes poll does not extend the limit;
// that data is read and dropped. The eventfd is never read, so once the server stops it stays
// readable and wakes every hold at once. The stop check runs only when the socket itself is not
// readable. A poll error, including an interrupted call, returns false.
bool Connection::hold(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) return false;
    if (fds[0].revents) {
      char buffer[4096];
      const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;  // closed (or reset) by the peer
    } else if (fds[1].revents) {
      return false;
    }
  }
}

// SHUT_WR sends the end of stream before the descriptor goes. Setting fd_ to -1 makes a later
// close() or reset() do nothing.
void Connection::close() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_WR);
    ::close(fd_);
    fd_ = -1;
  }
}

void Connection::reset() {
  if (fd_ >= 0) {
    // Linger on with a zero timeout makes close drop unsent data and send a reset instead of an
    // orderly end.
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd_);
    fd_ = -1;
  }
}

// The zeroed address leaves port 0, so the kernel picks a free loopback port, which getsockname
// then reads back.
FakeServer::FakeServer(Script script) : script_(std::move(script)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (listen_fd_ < 0 || stop_fd_ < 0) throw std::runtime_error("fake server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("fake server: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, so accept_loop sees every member already set.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Writing 1 to the eventfd makes it readable for every poller. The acceptor is joined first, so no
// worker is added after the swap. Workers are joined outside the lock because serve takes the same
// mutex to record its request. The listening socket is closed only after every thread has ended.
FakeServer::~FakeServer() {
  const std::uint64_t one = 1;
  (void)!::write(stop_fd_, &one, sizeof one);
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  ::close(listen_fd_);
  ::close(stop_fd_);
}

std::string FakeServer::endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Returns a copy under the lock, so a test can inspect it while workers are still appending.
std::vector<ReceivedRequest> FakeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    // The stop event ends the loop even while a connection is pending.
    if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and polling resumes.
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// The request is recorded before the script runs, so a test can see it even if the script stalls.
// An incomplete request closes the socket without ever calling the script.
void FakeServer::serve(int fd) {
  ReceivedRequest request;
  if (read_request(fd, request)) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    Connection connection(fd, stop_fd_);
    script_(request, connection);
    // If the script already closed or reset the connection, fd_ is -1 and this does nothing.
    connection.close();
    return;
  }
  ::close(fd);
}

// The reason phrase is always "Status" and the content type is fixed to JSON. With no body
// attached, a script can send fewer bytes than the head announces.
std::string head_with_length(int status, std::size_t length) {
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

void respond(Connection& connection, int status, std::string_view body, std::string_view content_type) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: ";
  head.append(content_type).append("\r\nContent-Length: ").append(std::to_string(body.size()));
  head.append("\r\nConnection: close\r\n\r\n");
  // The body goes out only if the whole head went through.
  if (connection.send(head)) connection.send(body);
  // Let the client read everything before the socket goes, so the close is orderly.
  connection.hold(std::chrono::seconds(30));
}

// Binds an ephemeral loopback port, reads its number and releases it. Nothing listens there
// afterwards, so a connection is refused unless another socket takes the port in the meantime.
std::uint16_t refused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace qv::analysis::testing
