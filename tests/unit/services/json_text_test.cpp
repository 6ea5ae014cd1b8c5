// The select's JSON numbers: integers at the extremes, reals in their shortest
// round-trip form and null for what JSON cannot hold.
#include "platform/services/common/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/shell/json.hpp"

namespace qv::services {
namespace {

struct RealCase {
  double value;
  const char* written;
};

class JsonReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(JsonReal, WritesTheShortestRoundTripForm) {
  std::string out;
  append_json_real(out, GetParam().value);
  EXPECT_EQ(out, GetParam().written);
  // Only finite values are parsed back, because NaN and infinity are written as null and null has
  // no double to compare with. For the rest, the text must parse to the very same double: 0.1 is
  // written "0.1", not a longer expansion.
  if (std::isfinite(GetParam().value)) {
    EXPECT_EQ(shell::Json::parse(out).get<double>(), GetParam().value);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonReal,
                         ::testing::Values(RealCase{0.1, "0.1"}, RealCase{-2.5, "-2.5"}, RealCase{1e300, "1e+300"},
                                           RealCase{3.0, "3"},
                                           RealCase{std::numeric_limits<double>::quiet_NaN(), "null"},
                                           RealCase{std::numeric_limits<double>::infinity(), "null"}));

TEST(JsonInteger, WritesTheExtremes) {
  std::string out;
  // The minimum is the one int64 whose magnitude int64 cannot hold, which is why it is written
  // next to the maximum.
  append_json_integer(out, std::numeric_limits<std::int64_t>::min());
  out.push_back(' ');
  append_json_integer(out, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(out, "-9223372036854775808 9223372036854775807");
}

}  // namespace
}  // namespace qv::services
