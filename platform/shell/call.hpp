// A call from the page: a command name, one JSON object of arguments, where it came
// from, and a reply channel that answers the caller exactly once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/result.hpp"
#include "platform/shell/json.hpp"
#include "platform/shell/permissions.hpp"

namespace qv::shell {

// What the page receives: the value as JSON text, or one plain error text.
struct Answer {
  bool ok;
  std::string payload;
};

// The reply channel. Copies share one channel; the first answer wins and later ones are
// dropped, so a call is answered exactly once. Safe to answer from any thread: the
// backend's sink takes the answer back to wherever the page is served.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Answers with a value given as JSON text.
  void resolve_json(std::string json_text) const { send({true, std::move(json_text)}); }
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
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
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
