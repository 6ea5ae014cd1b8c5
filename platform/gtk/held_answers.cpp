/*
 * Numbers count up from one, so zero is never handed out, and take removes what it returns, so
 * each number yields its answer once.
 */
#include "platform/gtk/held_answers.hpp"

#include <utility>

namespace qv::gtk {

std::uint64_t HeldAnswers::hold(HeldAnswer answer) {
  std::uint64_t number = ++next_;
  held_.emplace(number, std::move(answer));
  return number;
}

std::optional<HeldAnswer> HeldAnswers::take(std::uint64_t number) {
  auto found = held_.find(number);
  if (found == held_.end()) return std::nullopt;
  HeldAnswer answer = std::move(found->second);
  held_.erase(found);
  return answer;
}

}  // namespace qv::gtk
