// Argument reading: a named parameter taken from the call's argument object and
// converted to the parameter's type. Missing keys and wrong types become the shell's
// own rejection texts, which name the command and the key; extra keys are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell/call.hpp"

namespace qv::shell {

// "Missing argument '{key}' for command {name}"
std::string missing_argument(std::string_view command, std::string_view key);
// "Invalid argument '{key}' for command {name}: {reason}"
std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason);
// "Unknown command: {name}"
std::string unknown_command(std::string_view command);

Result<std::string> arg_string(const Call& call, std::string_view key);
// The same string where the call holds it, without a copy: valid while the call's
// arguments are (an argument can be tens of megabytes).
Result<std::string_view> arg_string_view(const Call& call, std::string_view key);
Result<bool> arg_bool(const Call& call, std::string_view key);
Result<std::int64_t> arg_int(const Call& call, std::string_view key);
Result<std::uint64_t> arg_uint(const Call& call, std::string_view key);
Result<double> arg_number(const Call& call, std::string_view key);
// Any JSON value, null included, but the key must be present.
Result<Json> arg_json(const Call& call, std::string_view key);

// Optional parameters: absent or null gives nothing; a present value of the wrong type
// is still an error.
Result<std::optional<std::string>> opt_string(const Call& call, std::string_view key);
Result<std::optional<Json>> opt_json(const Call& call, std::string_view key);

}  // namespace qv::shell
