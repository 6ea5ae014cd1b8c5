// The application shell: a builder that collects the host services, the command
// handler and the setup hook; the application it builds from the application context;
// and the one path every call from the page takes:
//   backend receives -> Application::invoke -> gate -> command handler or service
//   -> (task runtime) -> reply -> backend answers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "platform/shell/backend.hpp"
#include "platform/shell/call.hpp"
#include "platform/shell/context.hpp"
#include "platform/shell/paths.hpp"
#include "platform/shell/runtime.hpp"
#include "platform/shell/service.hpp"

namespace qv::shell {

// The program's own commands: returns true when it recognised the name (and answered
// the call or handed it to a task that will), false when it did not (call unanswered).
using CommandHandler = std::function<bool(Call&, Application&)>;
// Runs once on the event loop's first ready event, after the windows exist.
using SetupHook = std::function<Result<Unit>(Application&)>;
// The line on standard error for a setup hook that failed; its error follows.
inline constexpr std::string_view SETUP_FAILED = "The setup hook failed: ";

class Application {
 public:
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // Runs the event loop on `backend` until the application exits; the exit status.
  int run(Backend& backend);

  // One call from the page, on the main thread: the gate, then the command table or the
  // named service. The call is answered exactly once (or never, if its task outlives
  // the process).
  void invoke(Call call);

  // The backend's first ready event, after it created the windows: runs the setup hook,
  // whose failure is written to standard error and does not end the application.
  void ready();

  // A built-in service of the shell (such as "window", which a backend serves).
  void add_builtin(std::string name, std::unique_ptr<Service> service);

  const ApplicationContext& context() const { return context_; }
  const ShellPaths& paths() const { return paths_; }
  TaskRuntime& tasks() { return tasks_; }
  // The registered host services' keys, in registration (and initialisation) order.
  std::vector<std::string> plugin_keys() const {
    std::vector<std::string> keys;
    for (const auto& plugin : plugins_) keys.push_back(plugin.first);
    return keys;
  }
  // The backend the application runs on; valid from run() on.
  Backend& backend() { return *backend_; }

 private:
  friend class Builder;
  Application(ApplicationContext context, ShellPaths paths);

  Service* find(const std::vector<std::pair<std::string, std::unique_ptr<Service>>>& list, std::string_view key);

  ApplicationContext context_;
  ShellPaths paths_;
  std::vector<std::pair<std::string, std::unique_ptr<Service>>> plugins_;
  std::vector<std::pair<std::string, std::unique_ptr<Service>>> builtins_;
  CommandHandler handler_;
  SetupHook setup_;
  Backend* backend_ = nullptr;
  // Stopped first of all when the application goes (see ~Application).
  TaskRuntime tasks_;
};

class Builder {
 public:
  Builder() = default;

  // Registers a host service under its key; services initialise in this order.
  Builder& plugin(std::string key, std::unique_ptr<Service> service);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  // Uses these folders instead of the desktop session's (the development host, tests).
  Builder& paths(ShellPaths paths);
  // A built-in service of the shell core.
  Builder& builtin(std::string name, std::unique_ptr<Service> service);

  // Builds the application: the built-in services, then the registered services
  // initialised in registration order. Fails with the first error.
  Result<std::unique_ptr<Application>> build(ApplicationContext context);

 private:
  std::vector<std::pair<std::string, std::unique_ptr<Service>>> plugins_;
  std::vector<std::pair<std::string, std::unique_ptr<Service>>> builtins_;
  CommandHandler handler_;
  SetupHook setup_;
  std::optional<ShellPaths> paths_;
};

}  // namespace qv::shell
