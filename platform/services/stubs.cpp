// Placeholder services until each gets its own file: every command is unknown.
#include "platform/services/services.hpp"

namespace qv::services {
namespace {

// A service that recognises no command; each factory below returns a fresh one, so every call to
// these services is refused.
class Unknown final : public shell::Service {
 public:
  // Returning false without answering makes Application::invoke reject the call as not found,
  // naming the full command.
  bool handle(std::string_view, shell::Call&, shell::Application&) override { return false; }
};

}  // namespace

std::unique_ptr<shell::Service> make_global_shortcut_service() { return std::make_unique<Unknown>(); }
// The migrations argument is taken and dropped, so no database is opened or changed.
std::unique_ptr<shell::Service> make_sql_service(std::map<std::string, std::vector<Migration>>) {
  return std::make_unique<Unknown>();
}
std::unique_ptr<shell::Service> make_store_service() { return std::make_unique<Unknown>(); }
std::unique_ptr<shell::Service> make_notification_service() { return std::make_unique<Unknown>(); }
std::unique_ptr<shell::Service> make_clipboard_service() { return std::make_unique<Unknown>(); }
std::unique_ptr<shell::Service> make_dialog_service() { return std::make_unique<Unknown>(); }
std::unique_ptr<shell::Service> make_shell_service() { return std::make_unique<Unknown>(); }
std::unique_ptr<shell::Service> make_fs_service() { return std::make_unique<Unknown>(); }

}  // namespace qv::services
