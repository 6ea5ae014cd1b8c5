// What the development host holds for one client cannot take it from another: messages
// nested too deeply are refused before anything recursive meets them, connections that
// never send a whole request are cut after a few seconds, a head sent a byte at a time
// no later, connections without the token take a bounded number of places, a body takes
// memory only as its bytes arrive and never beyond one ceiling, an answer never beyond
// its own. A request that is in still waits on the model server as long as that takes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/size_text.hpp"
#include "tests/integration/devhost/devhost_process.hpp"
#include "tests/support/calls.hpp"
#include "tests/support/held_model_server.hpp"
#include "tests/support/proc.hpp"

namespace {

using qv::MiB;
using qv::test::address_space;
using qv::test::HeldModelServer;
using qv::test::peak_resident;
using qv::test::thread_count;
using qv::testing::DevHostProcess;
using namespace std::chrono_literals;

// The host's idle time for a connection without a whole request, and a margin for a busy
// machine.
constexpr auto IDLE = 10s;
constexpr auto MARGIN = 8s;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A socket connected to the host, or -1.
int connect_to(const DevHostProcess& host) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(host.port()));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// The start of a POST to `path` with the run's token and `headers` (each ending in CRLF).
std::string post_head(const DevHostProcess& host, std::string_view path, const std::string& headers) {
  return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
         "\r\nX-Bridge-Token: " + host.token() + "\r\n" + headers + "\r\n";
}

// The status of the answer arriving on `fd` within `wait`; 0 when the connection closed
// or nothing came.
int answer_status(int fd, std::chrono::milliseconds wait) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + wait;
  while (got.find("\r\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return 0;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    got.append(buffer, std::size_t(n));
  }
  return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : 0;
}

// Everything that arrives on `fd` until it closes (or `wait` ends): its size and its last
// kilobytes, so that an answer of hundreds of megabytes is read without being kept.
struct Received {
  std::size_t size = 0;
  std::string tail;
};
Received receive_all(int fd, std::chrono::milliseconds wait) {
  Received got;
  const auto until = std::chrono::steady_clock::now() + wait;
  std::vector<char> buffer(MiB);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    got.size += std::size_t(n);
    got.tail.append(buffer.data(), std::size_t(n));
    if (got.tail.size() > 8192) got.tail.erase(0, got.tail.size() - 4096);
  }
  return got;
}

std::string store_load_rid(const DevHostProcess& host) {
  const std::string answer = host.call(R"({"cmd":"plugin:store|load","args":{"path":"settings.json"}})");
  return answer.substr(answer.find("\"value\":") + 8, answer.find('}') - answer.find("\"value\":") - 8);
}

// Every entry a message comes by, each nested far beyond the limit (a body of 40 KB to
// 200 KB): refused as a message that is not a call, and the host answers the next call.
TEST(DevHostLimits, DeeplyNestedMessagesAreRefusedAndTheHostGoesOn) {
  DevHostProcess host;
  ASSERT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})").substr(0, 3), "200");
  const std::string rid = store_load_rid(host);
  struct Row {
    std::string name, path, body;
  };
  for (const Row& row : std::vector<Row>{
           {"values_list", "/__bridge",
            R"({"cmd":"plugin:sql|execute","args":{"db":"sqlite:quorvanel.db","query":"SELECT $1","values":)" +
                nested(100000) + "}}"},
           {"stored_value", "/__bridge",
            R"({"cmd":"plugin:store|set","args":{"rid":)" + rid + R"(,"key":"k","value":)" + nested(20000) + "}}"},
           {"dialog_options", "/__bridge", R"({"cmd":"plugin:dialog|open","args":{"options":)" + nested(100000) + "}}"},
           {"dialog_queue", "/__devhost/dialog", R"({"result":)" + nested(100000) + "}"},
       }) {
    SCOPED_TRACE(row.name);
    auto c = host.client();
    auto res = c.Post(row.path, {{"X-Bridge-Token", host.token()}}, row.body, "application/json");
    ASSERT_TRUE(res) << "no answer: the host has ended";
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(host.call(R"({"cmd":"get_app_version"})"), R"(200 {"ok":true,"value":"1.0.0"})");
  }
  // Nothing was stored: the settings file, written within a second of a change, stays small.
  std::this_thread::sleep_for(1500ms);
  std::error_code absent;
  const auto size = std::filesystem::file_size(host.data_dir() / "settings.json", absent);
  EXPECT_TRUE(absent || size < 4096) << size;
}

// A thousand connections more than the server has places for, none sending a whole
// request: after the idle time they are all cut, and a caller gets through again.
TEST(DevHostLimits, ConnectionsWithoutAWholeRequestAreCutAndLockNoOneOut) {
  DevHostProcess host;
  std::vector<int> idle;
  for (int i = 0; i < 1100; ++i) idle.push_back(connect_to(host));
  // Part of a request line; the headers of a call whose body never comes whole.
  idle.push_back(connect_to(host));
  send_all(idle.back(), "POST /__bridge HTTP/1.1\r\nHost: 127.0.0.1:");
  idle.push_back(connect_to(host));
  send_all(idle.back(), post_head(host, "/__bridge", "Content-Length: 100\r\n") + R"({"cmd":)");
  const auto until = std::chrono::steady_clock::now() + IDLE + MARGIN;
  std::size_t open = idle.size();
  while (open > 0 && std::chrono::steady_clock::now() < until) {
    open = 0;
    for (int& fd : idle) {
      if (fd < 0) continue;
      pollfd p{fd, POLLIN, 0};
      char byte;
      if (::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
        ::close(fd);
        fd = -1;
      } else {
        ++open;
      }
    }
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(open, 0u) << "connections the host still keeps";
  EXPECT_EQ(host.call(R"({"cmd":"get_app_version"})"), R"(200 {"ok":true,"value":"1.0.0"})");
  for (int fd : idle)
    if (fd >= 0) ::close(fd);
}

// Every socket of the host is closed on exec, the watch's duplicates of the connections
// that have not shown the token too: a program started from the host could otherwise
// hold a connection open past its cut.
TEST(DevHostLimits, EverySocketOfTheHostIsClosedOnExec) {
  constexpr std::size_t WAITING = 8;
  DevHostProcess host;
  std::vector<int> waiting;
  for (std::size_t i = 0; i < WAITING; ++i) waiting.push_back(connect_to(host));
  // The listening socket, then each connection's own and the watch's duplicate.
  ASSERT_TRUE(qv::test::eventually([&] { return qv::test::open_sockets(host.pid()).size() >= 1 + 2 * WAITING; }))
      << qv::test::open_sockets(host.pid()).size() << " sockets";
  for (const auto& socket : qv::test::open_sockets(host.pid()))
    EXPECT_TRUE(socket.close_on_exec) << "descriptor " << socket.descriptor;
  for (int fd : waiting) ::close(fd);
}

// A client without the token opens a thousand connections and sends each a byte of a
// head every 4 s, which no idle time cuts: the connections are cut (the most at once, the
// rest when their head is not in within its time from the start), the threads stay few,
// and the token holder is answered all along.
TEST(DevHostLimits, ATrickleWithoutTheTokenHoldsNeitherPlacesNorThreads) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  DevHostProcess host;
  const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\nX-Slow: " +
                           std::string(64, 'a') + "\r\n\r\n";
  std::vector<int> trickle;
  for (int i = 0; i < 1020; ++i) trickle.push_back(connect_to(host));
  const auto opened = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> open{trickle.size()};
  std::thread sender([&] {
    for (std::size_t at = 0; !stop && at < head.size(); ++at) {
      std::size_t still = 0;
      for (int& fd : trickle) {
        if (fd < 0) continue;
        pollfd p{fd, POLLIN, 0};
        char byte;
        if ((::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) ||
            ::send(fd, &head[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
          ::close(fd);
          fd = -1;
        } else {
          ++still;
        }
      }
      open = still;
      for (int i = 0; i < 40 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  std::size_t most_threads = 0;
  while (std::chrono::steady_clock::now() - opened < IDLE + MARGIN + 4s) {
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(host.call(R"({"cmd":"get_app_version"})"), R"(200 {"ok":true,"value":"1.0.0"})")
        << "while " << open << " trickling connections are open";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
    most_threads = std::max(most_threads, thread_count(host.pid()));
    std::this_thread::sleep_for(2s);
  }
  stop = true;
  sender.join();
  EXPECT_EQ(open, 0u) << "trickling connections still open past their head's time";
  EXPECT_LT(most_threads, 300);
  for (int fd : trickle)
    if (fd >= 0) ::close(fd);
}

// An answer past its size is refused with its text, whether the value is refused before
// it is written (one row too large) or part way while it is sent (many rows), and the
// host takes no memory in the size of the value for it.
TEST(DevHostLimits, AnAnswerPastItsSizeIsRefusedWithItsText) {
  DevHostProcess host;
  ASSERT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})").substr(0, 3), "200");
  const std::string refused = R"("ok":false,"error":"The answer is larger than 192 MiB"})";
  EXPECT_EQ(host.call(R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:quorvanel.db",)"
                      R"("query":"SELECT zeroblob(150000000) AS b"}})"),
            "200 {" + refused);
  EXPECT_LT(peak_resident(host.pid()), 512 * MiB);
  const std::string many = R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:quorvanel.db","query":)"
                           R"("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 300) )"
                           R"(SELECT n, zeroblob(500000) AS b FROM r"}})";
  int fd = connect_to(host);
  send_all(fd, post_head(host, "/__bridge", "Connection: close\r\nContent-Length: " + std::to_string(many.size()) +
                                                "\r\n") + many);
  const Received answer = receive_all(fd, 120s);
  ::close(fd);
  EXPECT_GT(answer.size, 150 * MiB);
  EXPECT_LT(answer.size, 250 * MiB);
  // The value's rows end, then the error the page reads (the last "ok" of the object holds).
  EXPECT_NE(answer.tail.find("," + refused), std::string::npos) << answer.tail.substr(answer.tail.size() - 200);
  EXPECT_LT(peak_resident(host.pid()), 512 * MiB);
  EXPECT_EQ(host.call(R"({"cmd":"get_app_version"})"), R"(200 {"ok":true,"value":"1.0.0"})");
}

// Once the request is in, the idle time no longer applies: a call waiting on the model
// server longer than that is answered.
TEST(DevHostLimits, ACallWaitingOnTheModelOutlastsTheIdleTime) {
  HeldModelServer model;
  DevHostProcess host;
  std::string answer;
  std::thread call([&] {
    answer = host.call(R"({"cmd":"process_with_ai","args":{"text":"held","endpoint":")" + model.endpoint() +
                       R"(","model":"m"}})");
  });
  ASSERT_TRUE(model.wait_until_holding(1));
  std::this_thread::sleep_for(IDLE + 3s);
  model.release();
  call.join();
  EXPECT_EQ(answer,
            R"(200 {"ok":true,"value":{"summary":"summary of the held","tags":["t"],"entities":[],"connections":[]}})");
}

// A claimed length takes no memory before its bytes come, and a claim beyond the ceiling
// is refused before any.
TEST(DevHostLimits, ClaimedLengthsReserveNothingAhead) {
  DevHostProcess host;
  const std::size_t before = address_space(host.pid());
  std::vector<int> claims;
  for (int i = 0; i < 20; ++i) {
    claims.push_back(connect_to(host));
    send_all(claims.back(), post_head(host, "/__bridge", "Content-Length: " + std::to_string(500 * MiB) + "\r\n") +
                                std::string(1024, ' '));
  }
  std::this_thread::sleep_for(1s);
  // Each connection's thread brings its stack and the C library's heap arena (64 MiB
  // reserved): far less than the 10 GB claimed.
  const std::size_t grown = address_space(host.pid()) - before;
  EXPECT_LT(grown, 3072 * MiB) << "claims of 20 x 500 MiB with 1 KiB each sent";
  for (int fd : claims) ::close(fd);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    int fd = connect_to(host);
    send_all(fd, post_head(host, "/__bridge", "Content-Length: " + std::to_string(1024 * MiB) + "\r\n"));
    EXPECT_EQ(answer_status(fd, 5s), 413);
    ::close(fd);
  }
  EXPECT_EQ(host.call(R"({"cmd":"get_app_version"})"), R"(200 {"ok":true,"value":"1.0.0"})");
}

// One ceiling for a body however it comes; below it a large call goes through.
TEST(DevHostLimits, ABodyHasOneCeilingHoweverItComes) {
  DevHostProcess host;
  ASSERT_EQ(host.call(R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:quorvanel.db"}})").substr(0, 3), "200");
  const std::string large = R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:quorvanel.db",)"
                            R"("query":"SELECT length($1) AS n","values":[")" +
                            std::string(40 * MiB, 'x') + R"("]}})";
  const std::string chunk(MiB, ' ');
  auto chunked = [&](int fd, std::size_t chunks, std::string_view last) {
    send_all(fd, post_head(host, "/__bridge", "Transfer-Encoding: chunked\r\n"));
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    for (std::size_t i = 0; i < chunks && send_all(fd, size) && send_all(fd, chunk) && send_all(fd, "\r\n"); ++i) {
    }
    std::snprintf(size, sizeof size, "%zx\r\n", last.size());
    send_all(fd, std::string(size) + std::string(last) + "\r\n0\r\n\r\n");
  };
  {
    SCOPED_TRACE("chunked beyond the ceiling");
    int fd = connect_to(host);
    chunked(fd, 513, "{}");
    EXPECT_EQ(answer_status(fd, 60s), 413);
    ::close(fd);
  }
  {
    SCOPED_TRACE("chunked below it");
    int fd = connect_to(host);
    chunked(fd, 0, large);
    EXPECT_EQ(answer_status(fd, 60s), 200);
    ::close(fd);
  }
  EXPECT_EQ(host.call(large), R"(200 {"ok":true,"value":[{"n":)" + std::to_string(40 * MiB) + "}]}");
}

}  // namespace
