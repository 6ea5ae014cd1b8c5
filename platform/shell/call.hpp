// A call from the page: a command name, one JSON object of arguments, where it came
// from, and a reply channel that answers the caller exactly once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/size_text.hpp"
#include "platform/shell/json.hpp"
#include "platform/shell/permission_table.hpp"

namespace qv::shell {

// The largest value a page is given, in bytes of its JSON text, and the error given in
// its place. Well above the largest real answer (the notes of a 10,000-note notebook,
// about 30 MB; an image at its size cap as a data URL, about 90 MB) and well below where
// the window's engine stops taking answers (measured: a 300 MB array of numbers was not
// taken in 3 minutes; a text of 250 MB took 35 s, of 800 MB over 2 minutes).
inline constexpr std::size_t MAX_ANSWER = 192 * MiB;
inline std::string answer_too_large() { return "The answer is larger than " + mib_text<MAX_ANSWER>(); }

// The rest of a value's JSON text when the value is too large to hold at once: written
// piece by piece by whoever sends the answer, on that sender's thread. A stream keeps its
// whole text within MAX_ANSWER: past it, it fails with answer_too_large().
class ValueStream {
 public:
  virtual ~ValueStream() = default;
  // Appends the next piece of the text to `out`: true while more follows, false once
  // the text is complete. An error part way through is the call's error; the text
  // written by then is left one complete value, so a sender that has sent part of it
  // can still end its answer in good form.
  virtual Result<bool> next(std::string& out) = 0;
};

// What the page receives: the value as JSON text, or one plain error text. A value
// given as a stream has the beginning of its text in `payload` and the rest in `rest`.
struct Answer {
  bool ok;
  std::string payload;
  std::shared_ptr<ValueStream> rest = nullptr;
};

// The reply channel. Copies share one channel; the first answer wins and later ones are
// dropped, so a call is answered exactly once. Safe to answer from any thread: the
// backend's sink takes the answer back to wherever the page is served. A sink made
// `Pieces::streamed` is handed streamed values as they are; any other gets whole texts.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;
  enum class Pieces { joined, streamed };
  explicit Reply(Sink sink, Pieces pieces = Pieces::joined)
      : state_(std::make_shared<State>(std::move(sink), pieces)) {}

  // Answers with a value given as JSON text; past MAX_ANSWER, with answer_too_large().
  void resolve_json(std::string json_text) const {
    if (json_text.size() > MAX_ANSWER) return reject(answer_too_large());
    send({true, std::move(json_text)});
  }
  // Answers with a value whose text is `first` followed by what `rest` writes. For a
  // sink of whole texts the rest is written here, on the caller's thread, and a failure
  // on the way rejects the call.
  void resolve_stream(std::string first, std::shared_ptr<ValueStream> rest) const {
    if (first.size() > MAX_ANSWER) return reject(answer_too_large());
    if (state_->pieces == Pieces::streamed) return send({true, std::move(first), std::move(rest)});
    for (;;) {
      Result<bool> more = rest->next(first);
      if (!more) return reject(more.error());
      if (first.size() > MAX_ANSWER) return reject(answer_too_large());
      if (!*more) break;
    }
    rest.reset();
    resolve_json(std::move(first));
  }
  void resolve(const Json& value) const { resolve_json(to_json_text(value)); }
  void reject(std::string error) const { send({false, std::move(error)}); }

  // A command's result: the value through `to_json` (value -> JSON text), or its error.
  template <class T, class ToJson>
  void answer(const Result<T>& result, ToJson to_json) const {
    if (result.ok()) {
      resolve_json(to_json(result.value()));
    } else {
      reject(result.error());
    }
  }

  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    State(Sink s, Pieces p) : sink(std::move(s)), pieces(p) {}
    Sink sink;
    Pieces pieces;
    std::atomic<bool> answered{false};
  };
  void send(Answer answer) const {
    if (!state_->answered.exchange(true)) state_->sink(std::move(answer));
  }
  std::shared_ptr<State> state_;
};

// Where a call comes from: the calling window's and web view's labels and whether the
// page is one of the program's own (served from the embedded assets).
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool local = true;
  std::string url;  // the page's address; consulted for remote pages only
};

struct Call {
  std::string name;
  Json args = Json::object();
  Reply reply;
  CallOrigin origin;
  // The permission entries the gate resolved for a host-service call.
  std::vector<CommandGrant> grants;
};

}  // namespace qv::shell
