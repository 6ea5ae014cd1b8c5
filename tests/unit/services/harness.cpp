// The services' test harness.
#include "tests/unit/services/harness.hpp"

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace qv::services::testing {

std::vector<std::string> granted_commands() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"global-shortcut", {"register", "unregister"}},
      {"sql", {"close", "execute", "load", "select"}},
      {"store",
       {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
        "set", "values"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "request_permission", "show"}},
      {"clipboard-manager", {"read_text", "write_text"}},
      {"dialog", {"message", "open", "save"}},
      {"shell", {"open"}},
      {"fs",
       {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "write", "write_file"}},
  };
  std::vector<std::string> names;
  for (const auto& [service, commands] : groups)
    for (const auto& command : commands) names.push_back("plugin:" + service + "|" + command);
  return names;
}

std::unique_ptr<shell::Application> make_app(
    const std::filesystem::path& data_dir,
    std::vector<std::pair<std::string, std::unique_ptr<shell::Service>>> services, shell::Backend& backend) {
  shell::ApplicationContext context;
  context.config.identifier = "com.quorvanel.test";
  shell::CommandGrant grant;
  grant.window_labels = {"capture", "main"};
  for (const auto& name : granted_commands()) context.permissions.allowed[name] = {grant};
  shell::Builder builder;
  builder.paths({data_dir, data_dir});
  for (auto& [key, service] : services) builder.plugin(key, std::move(service));
  auto built = builder.build(std::move(context));
  if (!built) {
    std::fprintf(stderr, "building the test application failed: %s\n", built.error().c_str());
    return nullptr;
  }
  auto app = std::move(built).value();
  app->run(backend);
  return app;
}

std::future<shell::Answer> call_async(shell::Application& app, const std::string& name, shell::Json args) {
  auto promise = std::make_shared<std::promise<shell::Answer>>();
  auto future = promise->get_future();
  shell::Call c{name,
                std::move(args),
                shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); }),
                shell::CallOrigin{"main", "main", true, ""},
                {}};
  app.invoke(std::move(c));
  return future;
}

shell::Answer call(shell::Application& app, const std::string& name, shell::Json args) {
  auto future = call_async(app, name, std::move(args));
  if (future.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
    return {false, "no answer to " + name + " within a minute"};
  return future.get();
}

shell::Json value_of(const shell::Answer& answer) {
  if (!answer.ok) return shell::Json{{"rejected", answer.payload}};
  return shell::Json::parse(answer.payload);
}

bool eventually(const std::function<bool()>& done, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace qv::services::testing
