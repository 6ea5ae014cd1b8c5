// Registration of the host services, the command table and the setup hook.
#include "lib/host/assemble.hpp"

#include "lib/host/commands.hpp"
#include "lib/host/migrations.hpp"
#include "lib/host/tray.hpp"
#include "platform/services/services.hpp"

namespace qv::host {

// Registers the eight services under SERVICE_KEYS in index order, which is also the order they are
// initialised in when the application is built. Only the SQL service gets configuration: the
// database URL paired with MIGRATIONS. Commands no service claims go to dispatch_command, and
// setup_tray is the setup hook.
shell::Builder assemble() {
  shell::Builder builder;
  builder.plugin(std::string(SERVICE_KEYS[0]), services::make_global_shortcut_service())
      .plugin(std::string(SERVICE_KEYS[1]), services::make_sql_service({{std::string(DATABASE_URL), MIGRATIONS}}))
      .plugin(std::string(SERVICE_KEYS[2]), services::make_store_service())
      .plugin(std::string(SERVICE_KEYS[3]), services::make_notification_service())
      .plugin(std::string(SERVICE_KEYS[4]), services::make_clipboard_service())
      .plugin(std::string(SERVICE_KEYS[5]), services::make_dialog_service())
      .plugin(std::string(SERVICE_KEYS[6]), services::make_shell_service())
      .plugin(std::string(SERVICE_KEYS[7]), services::make_fs_service())
      .invoke_handler(dispatch_command)
      .setup(setup_tray);
  return builder;
}

}  // namespace qv::host
