// The application shell's builder and the journey of one call.
#include "platform/shell/app.hpp"

#include <cstdio>

#include "platform/shell/args.hpp"
#include "platform/shell/builtins/builtins.hpp"
#include "platform/shell/gate.hpp"

namespace qv::shell {

Application::Application(ApplicationContext context, ShellPaths paths)
    : context_(std::move(context)), paths_(std::move(paths)) {}

Application::~Application() {
  // Queued and running tasks finish while the services they use still exist; then the
  // services write what they hold. Calls to a network peer use no service: those running
  // are waited for last, those still waiting for a lane are dropped.
  tasks_.stop();
  plugins_.clear();
  builtins_.clear();
}

int Application::run(Backend& backend) {
  backend_ = &backend;
  return backend.run(*this);
}

void Application::ready() {
  if (!setup_) return;
  // A failing setup hook is reported on standard error and the application runs on
  // without what it would have set up: the window is already there to be used.
  auto done = setup_(*this);
  if (!done) {
    const std::string line = std::string(SETUP_FAILED) + done.error() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
}

void Application::add_builtin(std::string name, std::unique_ptr<Service> service) {
  builtins_.emplace_back(std::move(name), std::move(service));
}

Service* Application::find(const std::vector<std::pair<std::string, std::unique_ptr<Service>>>& list,
                           std::string_view key) {
  for (const auto& [name, service] : list)
    if (name == key) return service.get();
  return nullptr;
}

void Application::invoke(Call call) {
  const CommandPermissionTable& table = context_.permissions;
  auto plugin = split_plugin_name(call.name);
  if (!plugin) {
    // The program's own commands: from its own pages without a look-up, unless the
    // table asks for one; from any other page they must pass it (and never do).
    if (!call.origin.local || table.own_commands_checked) {
      auto grants = check_command_access(table, call.name, call.origin);
      if (!grants) return call.reply.reject(not_allowed(call.name));
      call.grants = std::move(*grants);
    }
    if (!handler_ || !handler_(call, *this)) call.reply.reject(unknown_command(call.name));
    return;
  }
  auto grants = check_command_access(table, call.name, call.origin);
  if (!grants) return call.reply.reject(not_allowed(call.name));
  call.grants = std::move(*grants);
  Service* service = find(plugins_, plugin->service);
  if (!service) service = find(builtins_, plugin->service);
  if (!service || !service->handle(plugin->command, call, *this)) {
    if (!call.reply.answered()) call.reply.reject(not_found(call.name));
  }
}

Builder& Builder::plugin(std::string key, std::unique_ptr<Service> service) {
  plugins_.emplace_back(std::move(key), std::move(service));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::paths(ShellPaths paths) {
  paths_ = std::move(paths);
  return *this;
}

Builder& Builder::builtin(std::string name, std::unique_ptr<Service> service) {
  builtins_.emplace_back(std::move(name), std::move(service));
  return *this;
}

Result<std::unique_ptr<Application>> Builder::build(ApplicationContext context) {
  ShellPaths paths;
  if (paths_) {
    paths = *paths_;
  } else {
    auto found = default_paths(context.config.identifier);
    if (!found) return fail(found.error());
    paths = std::move(found).value();
  }
  std::unique_ptr<Application> app(new Application(std::move(context), std::move(paths)));
  app->handler_ = std::move(handler_);
  app->setup_ = std::move(setup_);
  // The core's own built-ins first, so every backend has them; a backend adds its own.
  app->builtins_.emplace_back("app", make_app_service());
  app->builtins_.emplace_back("path", make_path_service());
  for (auto& builtin : builtins_) app->builtins_.push_back(std::move(builtin));
  app->plugins_ = std::move(plugins_);
  for (auto& [key, service] : app->plugins_) {
    auto ok = service->initialise(*app);
    if (!ok) return fail("service " + key + ": " + ok.error());
  }
  return app;
}

}  // namespace qv::shell
