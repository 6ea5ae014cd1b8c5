// Where the answer to one call from the page goes, and the reply channel that takes it
// there. The page's calls arrive by two ways (a script message, a request of our scheme)
// and are answered alike: on the main thread, in the same text, exactly once.
#pragma once

#include <memory>
#include <string>

#include "platform/shell/backend.hpp"
#include "platform/shell/call.hpp"

namespace qv::gtk {

// The page's side of one call: the engine's object that the answer completes. Made,
// answered and destroyed on the main thread only, since it holds the engine's objects.
class PageAnswer {
 public:
  virtual ~PageAnswer() = default;
  virtual void deliver(shell::Answer answer) = 0;
};

// The reply channel of one call made on the main thread: an answer given on any thread
// reaches `answer` on the main thread through `backend`, and `answer` is destroyed
// there too, answered or not, whichever thread lets go of the channel last.
shell::Reply page_reply(std::unique_ptr<PageAnswer> answer, shell::Backend& backend);

// What the page parses: the value's JSON text, or the error as a JSON string, written in
// ASCII (see ascii_json).
std::string page_text(shell::Answer answer);

}  // namespace qv::gtk
