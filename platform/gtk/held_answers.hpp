// Large answers to script messages, each kept until the page fetches it by request. An
// answer returned to a script message passes through the engine's script values in this
// process: two copies of its text wait there for the engine's collector, and a third is
// the message itself. A response is streamed from the text as it is, and nothing of it
// stays once sent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qv::gtk {

// Answers above this size are held and fetched; smaller ones go in the script message.
inline constexpr std::size_t LARGE_ANSWER = std::size_t(1) << 20;

struct HeldAnswer {
  bool ok;
  std::string text;  // what the page parses (page_text)
};

// The held answers of one window's page, by number. On the main thread only.
class HeldAnswers {
 public:
  // Keeps `answer` and gives the number the page fetches it by.
  std::uint64_t hold(HeldAnswer answer);
  // The answer held under `number`, which is then no longer held.
  std::optional<HeldAnswer> take(std::uint64_t number);
  // Forgets every held answer: the page that would fetch them is gone.
  void clear() { held_.clear(); }

 private:
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, HeldAnswer> held_;
};

}  // namespace qv::gtk
