// The built-in "app" service: who the program is, from the application context. No
// events ever flow to the page, so the listener commands are accepted and do nothing.
#include <string>

#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/builtins/builtins.hpp"

namespace qv::shell {
namespace {

std::string version_text(const SemanticVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

class AppService final : public Service {
 public:
  bool handle(std::string_view command, Call& call, Application& app) override {
    const ApplicationContext& context = app.context();
    if (command == "version") return answer(call, version_text(context.package.version));
    if (command == "name") return answer(call, std::string(context.package.name));
    if (command == "shell_version") return answer(call, std::string(SHELL_VERSION));
    if (command == "identifier") return answer(call, context.config.identifier);
    // A program run from its build folder was not installed from any package kind.
    if (command == "bundle_type") return answer(call, nullptr);
    if (command == "supports_multiple_windows") return answer(call, true);
    if (command == "register_listener" || command == "remove_listener") {
      auto event = arg_string(call, "event");
      if (!event) return reject(call, event.error());
      return answer(call, nullptr);
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace qv::shell
