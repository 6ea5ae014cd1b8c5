// quorvanel-devhost [--port N] [--data-dir DIR] [--home DIR]: the program's shell, services
// and command table behind a loopback HTTP host, for development and browser tests.
// --data-dir stands for the per-user application folder (default: a new temporary
// folder), --home for the home folder. SIGTERM or SIGINT ends it with status 0.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdlib>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "app/allocator.hpp"
#include "app/run.hpp"
#include "config/web_assets.hpp"
#include "platform/devhost/devhost.hpp"

namespace {

namespace fs = std::filesystem;

constexpr char USAGE[] = "usage: quorvanel-devhost [--port N] [--data-dir DIR] [--home DIR]\n";

struct Options {
  std::uint16_t port = 0;
  fs::path data_dir;
  fs::path home;
};

[[noreturn]] void usage_error(const std::string& why) {
  std::fprintf(stderr, "quorvanel-devhost: %s\n%s", why.c_str(), USAGE);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) usage_error("missing value for " + std::string(flag));
    const std::string_view value = argv[++i];
    if (flag == "--port") {
      unsigned port = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (error != std::errc() || end != value.data() + value.size() || port > 65535)
        usage_error("invalid port " + std::string(value));
      options.port = static_cast<std::uint16_t>(port);
    } else if (flag == "--data-dir") {
      options.data_dir = fs::absolute(fs::path(value));
    } else if (flag == "--home") {
      options.home = fs::absolute(fs::path(value));
    } else {
      usage_error("unknown option " + std::string(flag));
    }
  }
  return options;
}

std::atomic<qv::devhost::DevHost*> running{nullptr};

// SIGTERM and SIGINT are blocked in every thread and taken here, so stopping is ordinary
// code rather than a signal handler.
void wait_for_signals(sigset_t signals) {
  int signal = 0;
  sigwait(&signals, &signal);
  if (qv::devhost::DevHost* host = running.load()) {
    host->stop();
  } else {
    std::_Exit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  qv::app::tune_allocator();

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(wait_for_signals, signals).detach();

  if (options.data_dir.empty()) {
    std::string templ = (fs::temp_directory_path() / "quorvanel-devhost-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      std::perror("quorvanel-devhost: cannot create a data folder");
      return 1;
    }
    options.data_dir = templ;
  }
  std::error_code error;
  fs::create_directories(options.data_dir, error);
  if (options.home.empty()) {
    auto home = qv::shell::home_dir();
    if (!home) {
      std::fprintf(stderr, "quorvanel-devhost: %s\n", home.error().c_str());
      return 1;
    }
    options.home = *home;
  }
  auto host = qv::devhost::make_devhost(options.port);
  if (!host) {
    std::fprintf(stderr, "quorvanel-devhost: %s\n", host.error().c_str());
    return 1;
  }

  qv::app::Startup startup;
  startup.assets = qv::assets::web_assets();
  startup.paths = qv::shell::ShellPaths{options.data_dir, options.home};
  startup.borrowed_backend = host->get();
  running.store(host->get());
  qv::app::start(std::move(startup));
  // The application is released and its services have written what they hold. Idle
  // connections a browser keeps open would hold the server for minutes: end here.
  std::fflush(nullptr);
  std::_Exit(0);
}
