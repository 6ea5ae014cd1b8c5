// The "global-shortcut" service. The program registers no shortcut and there is no
// way to register one from the page here: registering is refused, and nothing is
// ever registered.
#include "platform/services/answers.hpp"
#include "platform/services/services.hpp"

namespace qv::services {
namespace {

constexpr std::string_view cannot_register = "Global shortcuts are not available: no shortcut can be registered here";
constexpr std::string_view none_registered = "No global shortcut is registered here";

class GlobalShortcutService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application&) override {
    if (command == "register" || command == "register_all") return reject(call, std::string(cannot_register));
    if (command == "unregister" || command == "unregister_all") return reject(call, std::string(none_registered));
    if (command == "is_registered") return answer(call, false);
    return false;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_global_shortcut_service() { return std::make_unique<GlobalShortcutService>(); }

}  // namespace qv::services
