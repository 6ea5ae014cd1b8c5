// Small helpers for a service's handle(): answer the call and report the command as
// recognised in one step.
#pragma once

#include <string>

#include "platform/shell/call.hpp"

namespace qv::services {

inline bool answer(shell::Call& call, const shell::Json& value) {
  call.reply.resolve(value);
  return true;
}

inline bool reject(shell::Call& call, std::string error) {
  call.reply.reject(std::move(error));
  return true;
}

// Answers with a backend result: its value, or its error text.
template <class T>
bool answer_result(shell::Call& call, const Result<T>& result) {
  if (!result) return reject(call, result.error());
  return answer(call, shell::Json(result.value()));
}

inline bool answer_result(shell::Call& call, const Result<Unit>& result) {
  if (!result) return reject(call, result.error());
  return answer(call, nullptr);
}

}  // namespace qv::services
