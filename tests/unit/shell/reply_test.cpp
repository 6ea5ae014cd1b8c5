// The reply channel: every call is answered exactly once, the first answer winning even
// when several threads answer at the same moment; copies share one channel.
#include "platform/shell/call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace qv::shell;

TEST(Reply, FirstAnswerWinsAndLaterOnesAreDropped) {
  std::vector<Answer> sent;
  Reply reply([&](Answer a) { sent.push_back(std::move(a)); });
  Reply copy = reply;
  EXPECT_FALSE(reply.answered());
  copy.reject("first");
  reply.resolve_json("2");
  copy.resolve(Json("third"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].ok);
  EXPECT_EQ(sent[0].payload, "first");
  EXPECT_TRUE(reply.answered());
}

TEST(Reply, AnswersFromManyThreadsReachTheSinkOnce) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> delivered{0};
    Reply reply([&](Answer) { delivered.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.resolve(Json(i)); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(delivered.load(), 1);
  }
}

TEST(Reply, AnswerTakesAResultsValueOrItsError) {
  std::vector<Answer> sent;
  Reply good([&](Answer a) { sent.push_back(std::move(a)); });
  Reply bad([&](Answer a) { sent.push_back(std::move(a)); });
  good.answer(qv::Result<int>(4), [](int v) { return std::to_string(v * 2); });
  bad.answer(qv::Result<int>(qv::fail("broken")), [](int v) { return std::to_string(v); });
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].ok);
  EXPECT_EQ(sent[0].payload, "8");
  EXPECT_FALSE(sent[1].ok);
  EXPECT_EQ(sent[1].payload, "broken");
}

// A value's text up to MAX_ANSWER is given; one byte more is refused with its text, given
// whole or as a stream to a sink of whole texts.
class Growing final : public ValueStream {
 public:
  explicit Growing(std::size_t size) : left_(size) {}
  qv::Result<bool> next(std::string& out) override {
    const std::size_t n = std::min(left_, std::size_t(64) << 20);
    out.append(n, '0');
    left_ -= n;
    return left_ > 0;
  }

 private:
  std::size_t left_;
};

TEST(Reply, AnAnswerPastTheLargestIsRefusedWithItsText) {
  for (const std::size_t size : {MAX_ANSWER, MAX_ANSWER + 1}) {
    SCOPED_TRACE(size);
    const bool fits = size <= MAX_ANSWER;
    std::vector<Answer> sent;
    Reply whole([&](Answer a) { sent.push_back(std::move(a)); });
    Reply streamed([&](Answer a) { sent.push_back(std::move(a)); });
    whole.resolve_json(std::string(size, '0'));
    streamed.resolve_stream("0", std::make_shared<Growing>(size - 1));
    ASSERT_EQ(sent.size(), 2u);
    for (const Answer& answer : sent) {
      EXPECT_EQ(answer.ok, fits);
      if (fits) EXPECT_EQ(answer.payload.size(), size);
      else EXPECT_EQ(answer.payload, "The answer is larger than 192 MiB");
    }
  }
}

}  // namespace
