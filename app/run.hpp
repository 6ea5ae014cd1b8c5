// Process start-up: the shell assembled, the application context built on a thread of
// its own with an 8 MiB stack, the application built and run on a window backend. Every
// start-up failure is fatal: one diagnostic on standard error and exit status 101.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell/app.hpp"

namespace qv::app {

inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;
inline constexpr char CONTEXT_THREAD_NAME[] = "app-context";
inline constexpr int STARTUP_FAILURE_STATUS = 101;

// The diagnostics, each written as one line.
inline constexpr std::string_view THREAD_FAILED = "unable to create thread with 8MiB stack";  // + ": " + OS error
inline constexpr std::string_view CONTEXT_FAILED = "Quorvanel: building the application context failed";
inline constexpr std::string_view START_FAILED = "Quorvanel could not start: ";  // + the error

// What start-up is made of. The program uses the defaults and the desktop backend; the
// development host and the tests replace the parts they need to.
struct Startup {
  std::function<shell::Builder()> assemble;  // default: app::assemble
  std::function<Result<shell::ApplicationContext>(shell::EmbeddedAssets)> build_context;  // default: config::build_app_context
  shell::EmbeddedAssets assets{{}, {}};
  // Made only once the application is built, so a failed start shows no window.
  std::function<std::unique_ptr<shell::Backend>()> make_backend;
  // Or a backend its caller owns and outlives start() (the development host, which ends
  // its process without waiting for idle connections).
  shell::Backend* borrowed_backend = nullptr;
  std::optional<shell::ShellPaths> paths;        // default: the desktop session's folders
  std::size_t context_stack_size = CONTEXT_STACK_SIZE;  // fixed for the program; tests only
};

// Runs start-up step by step and then the event loop; returns the loop's exit status
// after the application has been released. A start-up failure ends the process with
// STARTUP_FAILURE_STATUS after its diagnostic.
int start(Startup startup);

// Releases the application: the pool's running and queued tasks finish, model-server
// calls still waiting for a lane are dropped, and services write what they hold. A task that has not ended within two
// seconds (a model-server call can take a minute) does not hold the process: it then
// ends at once with `status`.
void release(std::unique_ptr<shell::Application> app, int status);

// The program: start-up on the desktop backend with the embedded web UI. Ends the process
// with the event loop's exit status; it does not return.
[[noreturn]] void run();

}  // namespace qv::app
