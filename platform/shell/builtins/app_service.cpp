// The built-in "app" service: who the program is, from the application context. No
// events ever flow to the page, so the listener commands are accepted and do nothing.
#include <string>

#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"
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
    if (command == "version") {
      call.reply.resolve(version_text(context.package.version));
    } else if (command == "name") {
      call.reply.resolve(std::string(context.package.name));
    } else if (command == "shell_version") {
      call.reply.resolve(std::string(SHELL_VERSION));
    } else if (command == "identifier") {
      call.reply.resolve(context.config.identifier);
    } else if (command == "bundle_type") {
      // A program run from its build folder was not installed from any package kind.
      call.reply.resolve(nullptr);
    } else if (command == "supports_multiple_windows") {
      call.reply.resolve(true);
    } else if (command == "register_listener" || command == "remove_listener") {
      auto event = arg_string(call, "event");
      if (!event) {
        call.reply.reject(event.error());
      } else {
        call.reply.resolve(nullptr);
      }
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace qv::shell
