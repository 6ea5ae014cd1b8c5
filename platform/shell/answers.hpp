// Answering a call, for the services' handle() and the program's commands alike: an
// answer or a rejection that also reports the command as recognised, a backend result
// as its value or its error, and the string arguments a command reads before it runs.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell/args.hpp"
#include "platform/shell/call.hpp"

namespace qv::shell {

// Answers the call with `value`; true, as the command was recognised.
inline bool answer(const Call& call, const Json& value) {
  call.reply.resolve(value);
  return true;
}

// Answers the call with the error `error`; true, as the command was recognised.
inline bool reject(const Call& call, std::string error) {
  call.reply.reject(std::move(error));
  return true;
}

// Answers with a backend result: its value (null for Unit), or its error text.
template <class T>
bool answer_result(const Call& call, const Result<T>& result) {
  if (!result) return reject(call, result.error());
  return answer(call, Json(result.value()));
}

inline bool answer_result(const Call& call, const Result<Unit>& result) {
  if (!result) return reject(call, result.error());
  return answer(call, nullptr);
}

// Reads the named string arguments in order, as views into the call's arguments (an
// export's notes are tens of megabytes); the first failure answers the call and gives
// nothing.
template <std::size_t N>
std::optional<std::array<std::string_view, N>> read_strings(const Call& call,
                                                            const std::array<std::string_view, N>& keys) {
  std::array<std::string_view, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto value = arg_string_view(call, keys[i]);
    if (!value) {
      reject(call, value.error());
      return std::nullopt;
    }
    values[i] = *value;
  }
  return values;
}

}  // namespace qv::shell
