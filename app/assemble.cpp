// Registration of the host services, the command table and the setup hook.
#include "app/assemble.hpp"

#include <memory>

#include "app/commands.hpp"
#include "app/migrations.hpp"
#include "app/tray.hpp"
#include "platform/services/services.hpp"

namespace qv::app {
namespace {

struct HostService {
  std::string_view key;
  std::unique_ptr<shell::Service> (*make)();
};

// The host services under their keys, in registration (and initialisation) order.
const HostService HOST_SERVICES[] = {
    {"global-shortcut", services::make_global_shortcut_service},
    {"sql", [] { return services::make_sql_service({{std::string(DATABASE_URL), MIGRATIONS}}); }},
    {"store", services::make_store_service},
    {"notification", services::make_notification_service},
    {"clipboard-manager", services::make_clipboard_service},
    {"dialog", services::make_dialog_service},
    {"shell", services::make_opener_service},
    {"fs", services::make_fs_service},
};

}  // namespace

shell::Builder assemble() {
  shell::Builder builder;
  for (const HostService& service : HOST_SERVICES) builder.plugin(std::string(service.key), service.make());
  builder.invoke_handler(dispatch_command).setup(setup_tray);
  return builder;
}

}  // namespace qv::app
