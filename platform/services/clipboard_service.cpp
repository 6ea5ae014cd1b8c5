// The "clipboard-manager" service: the clipboard's text, through the backend.
#include "platform/services/services.hpp"
#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"

namespace qv::services {
namespace {

class ClipboardService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application& app) override {
    // read_text answers the backend's text, or rejects with its error.
    if (command == "read_text") return answer_result(call, app.backend().read_clipboard_text());
    if (command == "write_text") {
      auto text = shell::arg_string(call, "text");
      if (!text) return reject(call, text.error());
      // A missing or non-string "text" rejects before the backend is touched.
      return answer_result(call, app.backend().write_clipboard_text(*text));
    }
    // Any other command is reported as unrecognised.
    return false;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_clipboard_service() { return std::make_unique<ClipboardService>(); }

}  // namespace qv::services
