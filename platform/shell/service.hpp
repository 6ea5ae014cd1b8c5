// A host service: commands the page reaches as "plugin:<key>|<command>" (or, for the
// shell's built-in services, the same form under their own names), registered under
// its key, initialised once in registration order when the application is built.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "platform/shell/call.hpp"

namespace qv::shell {

class Application;

class Service {
 public:
  virtual ~Service() = default;

  // Called once, in registration order, while the application is built. An error stops
  // start-up.
  virtual Result<Unit> initialise(Application&) { return Unit{}; }

  // Handles `command` (the part after "|") on the main thread: answers `call.reply` now
  // or hands the call to a task that will. Returns false, leaving the call unanswered,
  // when the service does not know the command; the shell then rejects it with
  // "Command {} not found".
  virtual bool handle(std::string_view command, Call& call, Application& app) = 0;
};

}  // namespace qv::shell
