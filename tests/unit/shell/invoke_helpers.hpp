// Test helpers: one call through Application::invoke, waited for, and a backend that
// runs dispatched work at once and records what the shell asked of it.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>

#include "platform/shell/app.hpp"

namespace qv::testing {

inline shell::CallOrigin main_window() { return {"main", "main", true, "app://localhost/index.html"}; }

// A call's answer once it arrives (on any thread), or a time-out marker after 30 s, so a
// call that is never answered fails its test instead of hanging it.
inline shell::Answer invoke(shell::Application& app, std::string name, shell::Json args = shell::Json::object(),
                            shell::CallOrigin origin = main_window()) {
  auto promise = std::make_shared<std::promise<shell::Answer>>();
  auto future = promise->get_future();
  app.invoke(shell::Call{std::move(name), std::move(args),
                         shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); }),
                         std::move(origin), {}});
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {false, "<no answer>"};
  try {
    return future.get();
  } catch (const std::future_error&) {
    return {false, "<dropped unanswered>"};
  }
}

// A value answer as the JSON text the page receives.
inline shell::Answer ok(const shell::Json& value) { return {true, shell::to_json_text(value)}; }
inline shell::Answer rejected(std::string text) { return {false, std::move(text)}; }

}  // namespace qv::testing

namespace qv::shell {
inline bool operator==(const Answer& a, const Answer& b) { return a.ok == b.ok && a.payload == b.payload; }
inline std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.ok ? "ok " : "rejected ") << a.payload;
}
}  // namespace qv::shell
