// The "dialog" service: open, save and message. The options are checked here, then the
// backend shows the platform's own dialog on the main thread without blocking the
// event loop, and answers when the user closes it, with the path chosen when it is text.
#include <string_view>

#include "base/json/utf8.hpp"
#include "platform/services/services.hpp"
#include "platform/services/texts.hpp"
#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"

namespace qv::services {
namespace {

using shell::Json;

// Copies the optional key `key` of `from` to `to` when it holds a value of the given
// kind; anything else there is an error.
Result<Unit> copy_optional(const Json& from, Json& to, const char* key, Json::value_t kind, std::string_view what) {
  auto it = from.find(key);
  if (it == from.end() || it->is_null()) return Unit{};
  if (it->type() != kind) return fail(std::string(key) + " must be " + std::string(what));
  to[key] = *it;
  return Unit{};
}

Result<Json> read_filters(const Json& options) {
  Json filters = Json::array();
  auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return filters;
  if (!it->is_array()) return fail(std::string(text::filters_not_array));
  for (const Json& f : *it) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array())
      return fail(std::string(text::bad_filter));
    Json extensions = Json::array();
    for (const Json& e : f["extensions"]) {
      if (!e.is_string()) return fail(std::string(text::bad_extension));
      extensions.push_back(e);
    }
    filters.push_back({{"name", f["name"]}, {"extensions", std::move(extensions)}});
  }
  return filters;
}

// The file dialogs' options, checked and reduced to what the backend shows:
// title, defaultPath, filters, and for open also multiple and directory.
Result<Json> file_options(const shell::Call& call, bool open) {
  auto given = shell::opt_json(call, "options");
  if (!given) return fail(given.error());
  Json options = given->value_or(Json::object());
  auto invalid = [&](const std::string& why) { return fail(shell::invalid_argument(call.name, "options", why)); };
  if (!options.is_object()) return invalid("expected an object");
  Json out = Json::object();
  for (auto [key, kind, what] : {std::tuple{"title", Json::value_t::string, "a string"},
                                 std::tuple{"defaultPath", Json::value_t::string, "a string"}}) {
    if (auto ok = copy_optional(options, out, key, kind, what); !ok) return invalid(ok.error());
  }
  if (open) {
    out["multiple"] = false;
    out["directory"] = false;
    for (const char* key : {"multiple", "directory"}) {
      if (auto ok = copy_optional(options, out, key, Json::value_t::boolean, "a boolean"); !ok)
        return invalid(ok.error());
    }
  }
  auto filters = read_filters(options);
  if (!filters) return invalid(filters.error());
  out["filters"] = std::move(filters).value();
  return out;
}

Result<Json> message_options(const shell::Call& call) {
  auto message = shell::arg_string(call, "message");
  if (!message) return fail(message.error());
  Json out = {{"message", *message}, {"kind", "info"}};
  auto title = shell::opt_string(call, "title");
  if (!title) return fail(title.error());
  if (*title) out["title"] = **title;
  auto kind = shell::opt_string(call, "kind");
  if (!kind) return fail(kind.error());
  if (*kind) {
    if (**kind != "info" && **kind != "warning" && **kind != "error")
      return fail(shell::invalid_argument(call.name, "kind", text::bad_kind));
    out["kind"] = **kind;
  }
  return out;
}

// A chosen path must be text to cross to the page: a name that is not valid UTF-8
// would arrive with U+FFFD in it, naming no file. Such a choice is refused, saying why.
Result<Json> checked_choice(Json chosen) {
  const auto check = [](const Json& path) -> Result<Unit> {
    if (path.is_string() && !json::is_valid_utf8(path.get_ref<const std::string&>()))
      return fail(text::name_not_text(json::utf8_lossy(path.get_ref<const std::string&>())));
    return Unit{};
  };
  if (auto ok = check(chosen); !ok) return fail(ok.error());
  if (chosen.is_array()) {
    for (const Json& path : chosen)
      if (auto ok = check(path); !ok) return fail(ok.error());
  }
  return chosen;
}

class DialogService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application& app) override {
    shell::DialogKind kind;
    Result<Json> options = Json();
    if (command == "open") {
      kind = shell::DialogKind::open;
      options = file_options(call, true);
    } else if (command == "save") {
      kind = shell::DialogKind::save;
      options = file_options(call, false);
    } else if (command == "message") {
      kind = shell::DialogKind::message;
      options = message_options(call);
    } else {
      return false;
    }
    if (!options) return reject(call, options.error());
    // handle() runs on the main thread, where the backend shows its dialogs.
    app.backend().show_dialog(kind, *options, [reply = call.reply](Result<Json> shown) {
      auto chosen = shown ? checked_choice(std::move(shown).value()) : shown;
      if (!chosen) return reply.reject(chosen.error());
      reply.resolve(chosen.value());
    });
    return true;
  }
};

}  // namespace

std::unique_ptr<shell::Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace qv::services
