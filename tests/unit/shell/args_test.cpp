// Argument reading: the value under its key converted to the parameter's type, with the
// shell's own rejection texts naming the command, the key and the conversion error;
// extra keys ignored.
#include "platform/shell/args.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qv::shell;

// Every call is named cmd_x, which is why each expected error text ends with "for command cmd_x";
// the reply discards its answer because the reading functions return results directly.
Call call_with(Json args) { return Call{"cmd_x", std::move(args), Reply([](Answer) {}), {}, {}}; }

struct ArgCase {
  std::string name;
  Json args;
  std::function<std::string(const Call&)> read;  // "ok:<value>" or the error text
  std::string expected;
};

// Success and failure are folded into one string so each case compares a single value: -3 read as
// an int becomes "ok:-3", a missing key becomes its error text.
template <class T>
std::string shown(const qv::Result<T>& r) {
  if (!r) return r.error();
  return "ok:" + Json(r.value()).dump();
}

class ArgumentReading : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentReading, GivesTheValueOrTheShellsText) {
  const ArgCase& c = GetParam();
  EXPECT_EQ(c.read(call_with(c.args)), c.expected);
}

// The key is captured by value, so the returned reader stays usable after the string passed in is
// gone.
auto string_key(std::string key) {
  return [key](const Call& c) { return shown(arg_string(c, key)); };
}

auto string_view_key(std::string key) {
  return [key](const Call& c) { return shown(arg_string_view(c, key)); };
}

// Two error shapes appear: "Missing argument" when the key is absent (key names are
// case-sensitive), and "Invalid argument" with the conversion reason when it is present but
// unusable; null counts as present, accepted by arg_json but refused as a string.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentReading,
    ::testing::Values(
        ArgCase{"string", {{"path", "a.png"}}, string_key("path"), "ok:\"a.png\""},
        ArgCase{"extra_keys_ignored", {{"path", "a.png"}, {"other", 1}}, string_key("path"), "ok:\"a.png\""},
        ArgCase{"missing", Json::object(), string_key("path"), "Missing argument 'path' for command cmd_x"},
        ArgCase{"number_for_string", {{"path", 7}}, string_key("path"),
                "Invalid argument 'path' for command cmd_x: expected a string, found a number"},
        ArgCase{"null_for_string", {{"path", nullptr}}, string_key("path"),
                "Invalid argument 'path' for command cmd_x: expected a string, found null"},
        ArgCase{"string_view", {{"path", "a.png"}}, string_view_key("path"), "ok:\"a.png\""},
        ArgCase{"string_view_missing", Json::object(), string_view_key("path"),
                "Missing argument 'path' for command cmd_x"},
        ArgCase{"number_for_string_view", {{"path", 7}}, string_view_key("path"),
                "Invalid argument 'path' for command cmd_x: expected a string, found a number"},
        ArgCase{"key_case_matters", {{"Path", "a"}}, string_key("path"), "Missing argument 'path' for command cmd_x"},
        ArgCase{"bool", {{"flag", true}}, [](const Call& c) { return shown(arg_bool(c, "flag")); }, "ok:true"},
        ArgCase{"string_for_bool", {{"flag", "yes"}}, [](const Call& c) { return shown(arg_bool(c, "flag")); },
                "Invalid argument 'flag' for command cmd_x: expected a boolean, found a string"},
        ArgCase{"int", {{"n", -3}}, [](const Call& c) { return shown(arg_int(c, "n")); }, "ok:-3"},
        ArgCase{"fraction_for_int", {{"n", 1.5}}, [](const Call& c) { return shown(arg_int(c, "n")); },
                "Invalid argument 'n' for command cmd_x: expected an integer"},
        ArgCase{"negative_for_uint", {{"n", -1}}, [](const Call& c) { return shown(arg_uint(c, "n")); },
                "Invalid argument 'n' for command cmd_x: expected a non-negative integer"},
        ArgCase{"array_for_number", {{"n", Json::array()}}, [](const Call& c) { return shown(arg_number(c, "n")); },
                "Invalid argument 'n' for command cmd_x: expected a number, found an array"},
        ArgCase{"json_null_present", {{"v", nullptr}}, [](const Call& c) { return shown(arg_json(c, "v")); }, "ok:null"},
        ArgCase{"optional_absent", Json::object(),
                [](const Call& c) {
                  // The outer result fails only on a wrong type; an absent key succeeds with an
                  // empty inner value, printed here as "none".
                  auto v = opt_string(c, "ext");
                  return v ? std::string(*v ? "some" : "none") : v.error();
                },
                "none"},
        ArgCase{"optional_wrong_type", {{"ext", 1}},
                [](const Call& c) {
                  auto v = opt_string(c, "ext");
                  return v ? std::string(*v ? "some" : "none") : v.error();
                },
                "Invalid argument 'ext' for command cmd_x: expected a string, found a number"},
        ArgCase{"arguments_not_an_object", Json::array({1}), string_key("path"),
                "Invalid argument 'path' for command cmd_x: the arguments are not an object"}),
    [](const auto& info) { return info.param.name; });

// A string of 1 << 20 (1,048,576) characters makes a copy worth avoiding; the view must point into
// the call's own stored text.
TEST(ArgumentView, IsTheCallsOwnText) {
  const Call call = call_with({{"notesJson", std::string(1 << 20, 'n')}});
  auto view = arg_string_view(call, "notesJson");
  ASSERT_TRUE(view.ok());
  // Equal data pointers show the view aliases the string held in the call's arguments rather than
  // a copy of it.
  EXPECT_EQ(view->data(), call.args["notesJson"].get_ref<const std::string&>().data());
  EXPECT_EQ(view->size(), std::size_t(1) << 20);
}

}  // namespace
