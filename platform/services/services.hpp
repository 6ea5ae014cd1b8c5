// The host services the program registers with the shell, one factory each. None of
// them touches GTK: window-bound work (dialogs, clipboard, notifications, opening a
// link) goes through the application's backend.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/sql/migration.hpp"
#include "platform/shell/service.hpp"

namespace qv::services {

// "global-shortcut": no shortcut can be registered; register and unregister refuse.
std::unique_ptr<shell::Service> make_global_shortcut_service();

// "sql": load, execute, select, close on SQLite files in the application folder. The
// migrations of a URL ("sqlite:NAME") run on its first load in a run that succeeds: a
// refused database is refused at every load.
std::unique_ptr<shell::Service> make_sql_service(std::map<std::string, std::vector<Migration>> migrations_by_url);

// "store": JSON key-value files in the application folder, saved by themselves shortly
// after each change.
std::unique_ptr<shell::Service> make_store_service();

// "notification": desktop notifications through the backend; permission is granted.
std::unique_ptr<shell::Service> make_notification_service();

// "clipboard-manager": read_text and write_text through the backend.
std::unique_ptr<shell::Service> make_clipboard_service();

// "dialog": open, save and message dialogs, shown by the backend on the main thread.
std::unique_ptr<shell::Service> make_dialog_service();

// The opener, under the key "shell": open, for http, https, mailto and tel addresses only.
std::unique_ptr<shell::Service> make_opener_service();

// "fs": its scope is empty, so every path is refused.
std::unique_ptr<shell::Service> make_fs_service();

}  // namespace qv::services
