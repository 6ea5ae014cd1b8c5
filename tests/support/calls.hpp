// Test support: one call through Application::invoke, as the page of the window "main"
// makes it, and its answer waited for; the answers a test expects; and a bounded wait for
// something asynchronous. Every wait is bounded, so a call that is never answered fails
// its test instead of hanging it.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "platform/shell/app.hpp"

namespace qv::test {

inline shell::CallOrigin main_window() { return {"main", "main", true, "app://localhost/index.html"}; }

// One call through the gate; the future holds its answer (or std::future_error when the
// reply is dropped unanswered).
inline std::future<shell::Answer> call_async(shell::Application& app, std::string name,
                                             shell::Json args = shell::Json::object(),
                                             shell::CallOrigin origin = main_window()) {
  auto promise = std::make_shared<std::promise<shell::Answer>>();
  auto future = promise->get_future();
  app.invoke(shell::Call{std::move(name), std::move(args),
                         shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); }),
                         std::move(origin), {}});
  return future;
}

// One call's answer once it arrives (on any thread); a failed answer that says so when
// none comes within a minute or the reply is dropped.
inline shell::Answer call(shell::Application& app, const std::string& name, shell::Json args = shell::Json::object(),
                          shell::CallOrigin origin = main_window()) {
  auto future = call_async(app, name, std::move(args), std::move(origin));
  if (future.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
    return {false, "no answer to " + name + " within a minute"};
  try {
    return future.get();
  } catch (const std::future_error&) {
    return {false, "<dropped unanswered>"};
  }
}

// A value answer as the JSON text the page receives.
inline shell::Answer ok(const shell::Json& value) { return {true, shell::to_json_text(value)}; }
inline shell::Answer rejected(std::string text) { return {false, std::move(text)}; }

// The answer's value, parsed; for a rejection {"rejected": text}, which no expected
// value equals, so a comparison shows the error.
inline shell::Json value_of(const shell::Answer& answer) {
  if (!answer.ok) return shell::Json{{"rejected", answer.payload}};
  return shell::Json::parse(answer.payload);
}

// Polls `done` every few milliseconds for up to `seconds`; whether it became true.
// For waiting on something asynchronous, never for asserting a duration.
inline bool eventually(const std::function<bool()>& done, int seconds = 20) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace qv::test

namespace qv::shell {
inline bool operator==(const Answer& a, const Answer& b) { return a.ok == b.ok && a.payload == b.payload; }
inline std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.ok ? "ok " : "rejected ") << a.payload;
}
}  // namespace qv::shell
