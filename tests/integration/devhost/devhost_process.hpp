// The development host as a real process for tests: started with its own data and home
// folders, its readiness line read, stopped with SIGTERM.
#pragma once

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.hpp"

namespace qv::testing {

class DevHostProcess {
 public:
  explicit DevHostProcess(std::vector<std::string> extra = {}) {
    std::filesystem::create_directories(home_dir());
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      std::vector<std::string> args = {QV_DEVHOST_PATH, "--data-dir", data_dir().string(), "--home",
                                       home_dir().string()};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    line_ = read_line();
    const std::string prefix = "QUORVANEL_DEVHOST http://127.0.0.1:";
    if (line_.rfind(prefix, 0) != 0) return;
    std::size_t slash = line_.find('/', prefix.size());
    port_ = std::stoi(line_.substr(prefix.size(), slash - prefix.size()));
    token_ = line_.substr(line_.find("token=") + 6);
  }

  ~DevHostProcess() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The signal (SIGTERM unless told), then the exit status (-1 when it did not exit
  // normally). A process that has already ended just gives its status.
  int terminate(int signal = SIGTERM) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& ready_line() const { return line_; }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  std::filesystem::path data_dir() const { return folder_.path() / "data"; }
  std::filesystem::path home_dir() const { return folder_.path() / "home"; }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(120, 0);
    c.set_tcp_nodelay(true);
    return c;
  }

  // One bridge call with the right token; the answer's body.
  std::string call(const std::string& body) const {
    auto c = client();
    auto res = c.Post("/__bridge", {{"X-Bridge-Token", token_}}, body, "application/json");
    if (!res) return "<no response>";
    return std::to_string(res->status) + " " + res->body;
  }

 private:
  // The first line of standard output, waiting at most 30 s for it.
  std::string read_line() {
    if (pid_ < 0) return {};
    std::string line;
    char c;
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) break;
      if (read(out_, &c, 1) != 1 || c == '\n') break;
      line.push_back(c);
    }
    return line;
  }

  qv::test::TempFolder folder_{"qv-devhost-test"};
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
  std::string line_;
  int port_ = 0;
  std::string token_;
};

}  // namespace qv::testing
