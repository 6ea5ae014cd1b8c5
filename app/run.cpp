// Start-up in order: builder and services, command table, setup hook, the context on its
// own 8 MiB thread, the application, the event loop.
#include "app/run.hpp"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/assemble.hpp"
#include "base/posix.hpp"
#include "config/app_context.hpp"

namespace qv::app {
namespace {

constexpr std::chrono::seconds RELEASE_GRACE{2};

[[noreturn]] void die(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
  std::exit(STARTUP_FAILURE_STATUS);
}

// What travels into the context-creation thread and back. The thread shares nothing
// with the main thread, which waits for it at once.
struct ContextJob {
  std::function<Result<shell::ApplicationContext>(shell::EmbeddedAssets)> build;
  shell::EmbeddedAssets assets{{}, {}};
  std::optional<Result<shell::ApplicationContext>> result;
};

void* build_context_thread(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  pthread_setname_np(pthread_self(), CONTEXT_THREAD_NAME);
  job->result.emplace(job->build(std::move(job->assets)));
  return nullptr;
}

shell::ApplicationContext build_context_on_own_thread(ContextJob& job, std::size_t stack_size) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, build_context_thread, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    die(std::string(THREAD_FAILED) + ": " + posix::os_error_text(error));
  }
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    std::string why = job.result ? job.result->error() : "no context";
    die(std::string(CONTEXT_THREAD_NAME) + ": " + why + "\n" + std::string(CONTEXT_FAILED));
  }
  return std::move(*job.result).value();
}

}  // namespace

void release(std::unique_ptr<shell::Application> app, int status) {
  std::mutex mutex;
  std::condition_variable released;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!released.wait_for(lock, RELEASE_GRACE, [&] { return done; })) {
      posix::remove_unfinished_temporaries();
      std::fflush(nullptr);
      std::_Exit(status);
    }
  });
  app.reset();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  released.notify_one();
  watchdog.join();
}

int start(Startup startup) {
  shell::Builder builder = startup.assemble ? startup.assemble() : assemble();
  if (startup.paths) builder.paths(*startup.paths);

  ContextJob job;
  job.build = startup.build_context ? std::move(startup.build_context) : config::build_app_context;
  job.assets = startup.assets;
  shell::ApplicationContext context = build_context_on_own_thread(job, startup.context_stack_size);

  auto app = builder.build(std::move(context));
  if (!app) die(std::string(START_FAILED) + app.error());

  std::unique_ptr<shell::Backend> owned = startup.borrowed_backend ? nullptr : startup.make_backend();
  shell::Backend& backend = startup.borrowed_backend ? *startup.borrowed_backend : *owned;
  const int status = (*app)->run(backend);
  // Tasks still running may answer through the backend while they finish: it goes last.
  release(std::move(app).value(), status);
  owned.reset();
  return status;
}

}  // namespace qv::app
