// The "notification" service: notify and show put a desktop notification with a title
// and a body on the screen through the backend; the permission queries answer
// granted, as a desktop program needs no permission to notify. Every other command
// name is unknown here.
#include "platform/services/services.hpp"
#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"

namespace qv::services {
namespace {

constexpr std::string_view granted = "granted";

// The notification's title and body: from the object under "options", or from the
// arguments themselves when there is none.
Result<std::pair<std::string, std::string>> title_and_body(const shell::Call& call) {
  shell::Json options = call.args;
  if (call.args.is_object() && call.args.contains("options")) options = call.args["options"];
  if (!options.is_object()) return fail(shell::invalid_argument(call.name, "options", "expected an object"));
  auto title = options.find("title");
  if (title == options.end()) return fail(shell::missing_argument(call.name, "title"));
  if (!title->is_string()) return fail(shell::invalid_argument(call.name, "title", "expected a string"));
  std::string body;
  if (auto b = options.find("body"); b != options.end() && !b->is_null()) {
    if (!b->is_string()) return fail(shell::invalid_argument(call.name, "body", "expected a string"));
    body = b->get<std::string>();
  }
  return std::pair{title->get<std::string>(), std::move(body)};
}

class NotificationService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application& app) override {
    if (command == "notify" || command == "show") {
      auto content = title_and_body(call);
      if (!content) return reject(call, content.error());
      return answer_result(call, app.backend().notify(content->first, content->second));
    }
    if (command == "is_permission_granted") return answer(call, true);
    if (command == "request_permission" || command == "permission_state") return answer(call, granted);
    return false;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace qv::services
