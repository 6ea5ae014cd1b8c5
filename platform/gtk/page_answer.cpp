// Answers to the page, on the main thread.
#include "platform/gtk/page_answer.hpp"

#include <thread>
#include <utility>

#include "platform/gtk/ascii_json.hpp"

namespace qv::gtk {

// The calling thread counts as the main thread; from any other, both the answer and the final
// deletion go through backend.dispatch, which is captured by reference and must outlive every copy
// of the channel.
shell::Reply page_reply(std::unique_ptr<PageAnswer> answer, shell::Backend& backend) {
  std::thread::id main = std::this_thread::get_id();
  std::shared_ptr<PageAnswer> pending(answer.release(), [main, &backend](PageAnswer* done) {
    if (std::this_thread::get_id() == main) {
      delete done;
    } else {
      backend.dispatch([done] { delete done; });
    }
  });
  return shell::Reply([pending, main, &backend](shell::Answer given) {
    if (std::this_thread::get_id() == main) {
      pending->deliver(std::move(given));
    } else {
      backend.dispatch([pending, given = std::move(given)]() mutable { pending->deliver(std::move(given)); });
    }
  });
}

std::string page_text(shell::Answer answer) {
  // A value's payload is already JSON text, while an error's payload becomes a JSON string.
  return ascii_json(answer.ok ? std::move(answer.payload) : shell::json_string(answer.payload));
}

}  // namespace qv::gtk
