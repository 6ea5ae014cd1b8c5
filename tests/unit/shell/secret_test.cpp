// The bridge's per-run secrets: each is new and hexadecimal, and only the whole secret
// matches it (not a prefix, not a longer text that starts with it).
#include <gtest/gtest.h>

#include <string>

#include "platform/shell/bridge_script.hpp"

namespace {

using qv::shell::new_secret;
using qv::shell::same_secret;

TEST(Secret, IsSixtyFourHexDigitsAndNewEachTime) {
  auto a = new_secret();
  auto b = new_secret();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos) << *a;
  EXPECT_NE(*a, *b);
}

struct SameCase {
  const char* name;
  std::string given;
  bool same;
};

class SameSecret : public ::testing::TestWithParam<SameCase> {};

const std::string SECRET = "0123456789abcdef0123456789abcdef";

TEST_P(SameSecret, MatchesOnlyTheWholeSecret) {
  EXPECT_EQ(same_secret(GetParam().given, SECRET), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameSecret,
    ::testing::Values(SameCase{"itself", SECRET, true}, SameCase{"empty", "", false},
                      SameCase{"prefix", SECRET.substr(0, 31), false}, SameCase{"longer", SECRET + "0", false},
                      SameCase{"first_differs", "1" + SECRET.substr(1), false},
                      SameCase{"last_differs", SECRET.substr(0, 31) + "e", false},
                      SameCase{"upper_case", "0123456789ABCDEF0123456789ABCDEF", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
