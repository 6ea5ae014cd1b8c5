// Two measurements of the analysis module:
//  - `process_with_ai` against a loopback server that answers at once, compared in the
//    same run with the curl command-line tool sending the same POST to the same server:
//    our per-call overhead must not exceed curl's;
//  - `offline_analysis` on generated texts of 1 to 10 MB, each in a child process of its
//    own: time and peak memory, which must grow no faster than the text.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/client.hpp"
#include "analysis/fallbacks.hpp"

#include "bench/common/timing.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using qv::bench::median_seconds;

// A model server that answers every request at once with the same analysis record and
// closes the connection, one request at a time.
class InstantServer {
 public:
  InstantServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 128) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      std::perror("listen");
      std::exit(2);
    }
    port_ = ntohs(address.sin_port);
    const std::string body =
        R"({"model":"llama3.2","response":"```json\n{\"summary\":\"A plan for the week.\",\"tags\":[\"plan\",)"
        R"(\"week\",\"work\"],\"entities\":[\"Alice\"],\"connections\":[\"planning\",\"teams\"]}\n```","done":true})";
    answer_ = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    thread_ = std::thread([this] { run(); });
  }
  ~InstantServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void run() {
    std::string data;
    char buffer[65536];
    while (!stop_) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      data.clear();
      std::size_t need = std::string::npos;
      for (;;) {
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (need == std::string::npos) {
          const auto head_end = data.find("\r\n\r\n");
          if (head_end == std::string::npos) continue;
          const auto at = data.find("Content-Length: ");
          const std::size_t length = at < head_end ? std::stoul(data.substr(at + 16)) : 0;
          need = head_end + 4 + length;
        }
        if (data.size() >= need) break;
      }
      (void)!::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string answer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs a command with its output to /dev/null; false when it fails.
bool run_quietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int bench_process_with_ai() {
  InstantServer server;
  const std::string text =
      "Plan the week with Alice: review the roadmap on Monday, draft the team update, book the "
      "planning session and send the notes afterwards.";
  const std::string endpoint = server.endpoint();
  const std::string url = endpoint + "/api/generate";
  const auto body_file = std::filesystem::temp_directory_path() / "qv-bench-generate-body.json";
  std::ofstream(body_file, std::ios::binary)
      << qv::analysis::generate_request_body(qv::analysis::build_analysis_prompt(text), "llama3.2");

  // Warm-up: the first client initialises the library once per process.
  for (int i = 0; i < 20; ++i) {
    if (!qv::analysis::process_with_ai(text, endpoint, "llama3.2")) {
      std::fprintf(stderr, "process_with_ai failed against the bench server\n");
      return 2;
    }
  }
  // Both sides measured alike: `batch` calls in a row, the best of 3 rounds, per call.
  const int batch = 400;
  std::size_t tags = 0;
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) tags += qv::analysis::process_with_ai(text, endpoint, "llama3.2")->tags.size();
    ours = std::min(ours, seconds_since(start) / batch);
  }

  const std::vector<std::string> curl_one = {"curl", "-s", "-X", "POST", "-H", "Content-Type: application/json",
                                             "-H", "Expect:", "--data-binary", "@" + body_file.string(), url};
  // curl's own per-request cost: one process sending the POST `batch` times, a new
  // connection each time (the server closes it), process start-up spread over the batch.
  std::vector<std::string> curl_batch(curl_one.begin(), curl_one.end() - 1);
  for (int i = 0; i < batch; ++i) curl_batch.push_back(url);
  double curl_per_request = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    if (!run_quietly(curl_batch)) {
      std::fprintf(stderr, "curl failed\n");
      return 2;
    }
    curl_per_request = std::min(curl_per_request, seconds_since(start) / batch);
  }
  // What a caller pays when it runs the tool once per call.
  const double curl_per_process = median_seconds(50, [&] {
    if (!run_quietly(curl_one)) std::exit(2);
  });
  std::filesystem::remove(body_file);

  std::printf("process_with_ai against a loopback server that answers at once\n");
  std::printf("  ours                        %.1f us per call (%d calls, best of 3)\n", ours * 1e6, batch);
  std::printf("  curl, %d POSTs in one run  %.1f us per request (best of 3)\n", batch, curl_per_request * 1e6);
  std::printf("  curl, one process per POST  %.1f us per call (median of 50)\n", curl_per_process * 1e6);
  const bool met = qv::bench::print_ratio("ratio ours/curl per request", ours / curl_per_request, 1);
  std::printf("  ratio ours/curl per process %.3f (for reference)\n", ours / curl_per_process);
  return tags > 0 && met ? 0 : 1;
}

// A deterministic text of about `bytes` bytes: words of 1 to 12 letters, some
// capitalised, some with punctuation, some dates and stop words, lines of ~80 bytes.
std::string generate_text(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  std::size_t line = 0;
  while (text.size() < bytes) {
    const auto kind = next() % 20;
    std::string word;
    if (kind == 0) {
      word = qv::analysis::STOP_WORDS[next() % qv::analysis::STOP_WORDS.size()];
    } else if (kind == 1) {
      word = "2024-0" + std::to_string(1 + next() % 9) + "-1" + std::to_string(next() % 10);
    } else {
      const auto length = 1 + next() % 12;
      for (std::uint32_t i = 0; i < length; ++i) word.push_back(static_cast<char>('a' + next() % 26));
      if (kind == 2) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      if (kind == 3) word += ",";
      if (kind == 4) word = "(" + word + ")";
    }
    text += word;
    line += word.size() + 1;
    if (line > 80) {
      text += '\n';
      line = 0;
    } else {
      text += ' ';
    }
  }
  return text;
}

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct OfflineRun {
  double seconds;
  long rss_before_kib;  // peak with the text built, before the analysis
  long rss_after_kib;   // peak after the analysis
};

// One measurement in a child process, so every size starts from a fresh peak.
OfflineRun measure_offline(std::size_t bytes) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(2);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const std::string text = generate_text(bytes);
    OfflineRun run{};
    run.rss_before_kib = peak_rss_kib();
    const auto start = Clock::now();
    const auto record = qv::analysis::offline_analysis(text);
    run.seconds = seconds_since(start);
    run.rss_after_kib = peak_rss_kib();
    if (record.tags.empty()) std::_Exit(3);
    (void)!::write(pipe_fds[1], &run, sizeof run);
    std::_Exit(0);
  }
  ::close(pipe_fds[1]);
  OfflineRun run{};
  const bool got = ::read(pipe_fds[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "offline measurement failed\n");
    std::exit(2);
  }
  return run;
}

int bench_offline_analysis() {
  std::printf("offline_analysis on generated text\n");
  std::printf("  %6s %10s %10s %14s\n", "MB", "ms", "ms per MB", "extra peak KiB");
  double first_per_mb = 0;
  double last_per_mb = 0;
  long most_extra = 0;
  for (const std::size_t mb : {1, 2, 5, 10}) {
    OfflineRun best{1e9, 0, 0};
    for (int round = 0; round < 5; ++round) {
      const auto run = measure_offline(mb * 1000 * 1000);
      if (run.seconds < best.seconds) best = run;
    }
    const double per_mb = best.seconds * 1e3 / static_cast<double>(mb);
    const long extra = best.rss_after_kib - best.rss_before_kib;
    most_extra = std::max(most_extra, extra);
    if (mb == 1) first_per_mb = per_mb;
    last_per_mb = per_mb;
    std::printf("  %6zu %10.1f %10.1f %14ld\n", mb, best.seconds * 1e3, per_mb, extra);
  }
  // Linear: the time per MB at 10 MB stays within twice that at 1 MB (quadratic work
  // would make it ten times), and the analysis needs no memory in proportion to the
  // text beyond the text itself (under 10 MB extra at every size).
  const bool linear = last_per_mb <= 2.0 * first_per_mb && most_extra < 10 * 1000;
  std::printf("  time per MB 10 MB / 1 MB = %.2f (goal: at most 2), largest extra peak %ld KiB (goal: under 10000): %s\n",
              last_per_mb / first_per_mb, most_extra, linear ? "ok" : "MISSED");
  return linear ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  int status = 0;
  if (which == "all" || which == "offline") status |= bench_offline_analysis();
  if (which == "all" || which == "http") status |= bench_process_with_ai();
  return status;
}
