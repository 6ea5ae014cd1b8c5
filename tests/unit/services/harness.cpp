// The services' test harness.
#include "tests/unit/services/harness.hpp"

#include <cstdio>

namespace qv::services::testing {

// Each name is built as "plugin:<service>|<command>", for example "plugin:sql|load", in the order
// the groups are written.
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
  // Every listed command gets one grant for the windows "capture" and "main". Calls from the page
  // of "main" therefore pass the call gate, while a command outside the list, such as
  // plugin:sql|select_all, is refused before any service sees it.
  grant.window_labels = {"capture", "main"};
  for (const auto& name : granted_commands()) context.permissions.allowed[name] = {grant};
  shell::Builder builder;
  // Both entries of the path pair point at data_dir, so everything the services write lands in the
  // test's folder.
  builder.paths({data_dir, data_dir});
  for (auto& [key, service] : services) builder.plugin(key, std::move(service));
  auto built = builder.build(std::move(context));
  // On failure the reason goes to stderr and the caller gets nullptr instead of an application.
  if (!built) {
    std::fprintf(stderr, "building the test application failed: %s\n", built.error().c_str());
    return nullptr;
  }
  auto app = std::move(built).value();
  // The application is started before it is handed back so that it can take calls at once; on the
  // recording backend run returns immediately.
  app->run(backend);
  return app;
}

}  // namespace qv::services::testing
