// The opener, registered as the "shell" service: open, for the addresses check_openable
// admits, through the backend. The page cannot choose the program ("with"): the system's
// default opens it.
#include <algorithm>
#include <cctype>

#include "platform/services/opener.hpp"
#include "platform/services/services.hpp"
#include "platform/services/texts.hpp"
#include "platform/shell/answers.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/args.hpp"

namespace qv::services {
namespace {

// True when the text before the colon starts with a letter and holds only letters, digits, '+',
// '-' and '.': "mailto" passes, while "2go" and the empty string fail.
bool is_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

class OpenerService final : public shell::Service {
 public:
  bool handle(std::string_view command, shell::Call& call, shell::Application& app) override {
    if (command != "open") return false;
    auto path = shell::arg_string(call, "path");
    if (!path) return reject(call, path.error());
    auto with = shell::opt_string(call, "with");
    if (!with) return reject(call, with.error());
    // Any "with" string is refused, whatever program it names, before the address itself is
    // checked.
    if (*with) return reject(call, text::refused_program(*path));
    auto allowed = check_openable(*path);
    if (!allowed) return reject(call, allowed.error());
    return answer_result(call, app.backend().open_url(*path));
  }
};

}  // namespace

Result<Unit> check_openable(std::string_view url) {
  // A byte at or below space, or DEL, refuses the whole address; bytes above 0x7F pass this loop.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return fail(text::refused_to_open(url));
  std::size_t colon = url.find(':');
  // Without a colon there is no scheme, so a bare path such as "/tmp/x" is refused here.
  if (colon == std::string_view::npos || !is_scheme(url.substr(0, colon))) return fail(text::refused_to_open(url));
  std::string scheme(url.substr(0, colon));
  // Lower-cased so that "HTTPS:" matches "https".
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//")) return fail(text::refused_to_open(url));
    std::string_view host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (host.empty()) return fail(text::refused_to_open(url));
    return Unit{};
  }
  // "tel:" alone is refused; "tel:1" passes.
  if ((scheme == "mailto" || scheme == "tel") && !rest.empty()) return Unit{};
  return fail(text::refused_to_open(url));
}

std::unique_ptr<shell::Service> make_opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace qv::services
