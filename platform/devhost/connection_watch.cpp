// The connections' deadlines and the bound on those without the token.
#include "platform/devhost/connection_watch.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qv::devhost {

// The socket is a duplicate of the server's own, so that shutting it down can never
// reach a descriptor the server has closed and the process opened again for something else;
// like the server's, it is closed on exec, so a program started from the host cannot
// keep the connection open past its cut.
struct ConnectionWatch::Connection {
  int socket = -1;
  std::chrono::steady_clock::time_point waiting_since;
  bool waiting = true;  // for a request's head
  bool trusted = false;
  bool cut = false;
  std::list<Connection>::iterator at;
};

ConnectionWatch::ConnectionWatch() : watcher_([this] { watch(); }) {}

ConnectionWatch::~ConnectionWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
  for (Connection& connection : connections_)
    if (connection.socket >= 0) ::close(connection.socket);
}

ConnectionWatch::Connection* ConnectionWatch::opened(int socket) {
  std::lock_guard lock(mutex_);
  Connection& added = connections_.emplace_back();
  added.socket = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
  added.waiting_since = Clock::now();
  added.at = std::prev(connections_.end());
  if (++untrusted_ > UNTRUSTED_LIMIT) {
    for (Connection& connection : connections_) {
      if (!connection.trusted && connection.waiting && !connection.cut) {
        cut(connection);
        break;
      }
    }
  }
  return &added;
}

void ConnectionWatch::head_in(Connection* connection, bool with_token) {
  std::lock_guard lock(mutex_);
  connection->waiting = false;
  if (with_token && !connection->trusted) {
    // The token holder's connections are left to the server's own idle time-out, and
    // give their duplicate back: a second descriptor each would halve how many it can hold.
    connection->trusted = true;
    --untrusted_;
    if (connection->socket >= 0) ::close(connection->socket);
    connection->socket = -1;
  }
}

void ConnectionWatch::answered(Connection* connection) {
  std::lock_guard lock(mutex_);
  connection->waiting = true;
  connection->waiting_since = Clock::now();
}

void ConnectionWatch::closed(Connection* connection) {
  std::lock_guard lock(mutex_);
  if (!connection->trusted) --untrusted_;
  if (connection->socket >= 0) ::close(connection->socket);
  connections_.erase(connection->at);
}

void ConnectionWatch::cut(Connection& connection) {
  connection.cut = true;
  if (connection.socket >= 0) ::shutdown(connection.socket, SHUT_RDWR);
}

void ConnectionWatch::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Wakes at the first deadline: one set while it sleeps is a whole HEAD_TIME away, so
    // none falls before this wake.
    const auto now = Clock::now();
    auto wake = now + HEAD_TIME;
    for (Connection& connection : connections_) {
      if (connection.trusted || !connection.waiting || connection.cut) continue;
      const auto due = connection.waiting_since + HEAD_TIME;
      if (due <= now)
        cut(connection);
      else
        wake = std::min(wake, due);
    }
    wake_.wait_until(lock, wake);
  }
}

}  // namespace qv::devhost
