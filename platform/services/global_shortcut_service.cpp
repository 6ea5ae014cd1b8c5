// The "global-shortcut" service. The program registers no shortcut and there is no
// way to register one from the page here: registering is refused, and nothing is
// ever registered.
#include "platform/services/services.hpp"
#include "platform/services/texts.hpp"
#include "platform/shell/answers.hpp"

namespace qv::services {
namespace {

class GlobalShortcutService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application&) override {
    if (command == "register" || command == "register_all") return reject(call, std::string(text::cannot_register));
    if (command == "unregister" || command == "unregister_all") return reject(call, std::string(text::none_registered));
    if (command == "is_registered") return answer(call, false);
    return false;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_global_shortcut_service() { return std::make_unique<GlobalShortcutService>(); }

}  // namespace qv::services
