// Argument reading with the shell's rejection texts.
#include "platform/shell/args.hpp"

#include <limits>

namespace qv::shell {
namespace {

// Names a value's JSON type for the rejection texts; the three number storages all read "a
// number", so the page never sees whether a number was kept as an integer or a float.
std::string_view type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unknown value";
  }
}

// Builds only the reason part of a type rejection: expecting "a string" and finding the value 5
// gives "expected a string, found a number".
std::string mismatch(std::string_view expected, const Json& v) {
  return "expected " + std::string(expected) + ", found " + std::string(type_name(v));
}

// Points at the value inside the arguments without copying it. Non-object arguments, such as an
// array or null, reject every key with the same reason, while an absent key gives the
// missing-argument text, so the page can tell the two cases apart.
Result<const Json*> lookup(const Call& call, std::string_view key) {
  if (!call.args.is_object()) return fail(invalid_argument(call.name, key, "the arguments are not an object"));
  auto it = call.args.find(key);
  if (it == call.args.end()) return fail(missing_argument(call.name, key));
  return &*it;
}

// The shared path of the typed readers: a lookup error passes through unchanged; otherwise
// `convert` either yields the value or fills `reason`, which is wrapped into the invalid-argument
// text that names the command and the key.
template <class T, class Convert>
Result<T> read(const Call& call, std::string_view key, Convert convert) {
  auto found = lookup(call, key);
  if (!found) return fail(found.error());
  std::string reason;
  if (std::optional<T> v = convert(**found, reason)) return std::move(*v);
  return fail(invalid_argument(call.name, key, reason));
}

}  // namespace

std::string missing_argument(std::string_view command, std::string_view key) {
  return "Missing argument '" + std::string(key) + "' for command " + std::string(command);
}

std::string invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return "Invalid argument '" + std::string(key) + "' for command " + std::string(command) + ": " +
         std::string(reason);
}

std::string unknown_command(std::string_view command) { return "Unknown command: " + std::string(command); }

// The view points into the string stored in `call.args`, so it is valid only while those arguments
// are neither changed nor destroyed; arg_string copies out of it.
Result<std::string_view> arg_string_view(const Call& call, std::string_view key) {
  return read<std::string_view>(call, key, [](const Json& v, std::string& why) -> std::optional<std::string_view> {
    if (v.is_string()) return std::string_view(v.get_ref<const std::string&>());
    why = mismatch("a string", v);
    return std::nullopt;
  });
}

Result<std::string> arg_string(const Call& call, std::string_view key) {
  auto view = arg_string_view(call, key);
  if (!view) return fail(view.error());
  return std::string(*view);
}

Result<bool> arg_bool(const Call& call, std::string_view key) {
  return read<bool>(call, key, [](const Json& v, std::string& why) -> std::optional<bool> {
    if (v.is_boolean()) return v.get<bool>();
    why = mismatch("a boolean", v);
    return std::nullopt;
  });
}

// Signed or unsigned integer storage is accepted unless the value is unsigned and above the signed
// maximum. 9223372036854775808 and 1.5 both get "expected an integer", while "7" gets "expected an
// integer, found a string".
Result<std::int64_t> arg_int(const Call& call, std::string_view key) {
  return read<std::int64_t>(call, key, [](const Json& v, std::string& why) -> std::optional<std::int64_t> {
    if (v.is_number_integer() &&
        !(v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())))
      return v.get<std::int64_t>();
    why = v.is_number() ? "expected an integer" : mismatch("an integer", v);
    return std::nullopt;
  });
}

// Negative integers and any float, 2.0 included, are rejected with "expected a non-negative
// integer"; other types get the full mismatch text.
Result<std::uint64_t> arg_uint(const Call& call, std::string_view key) {
  return read<std::uint64_t>(call, key, [](const Json& v, std::string& why) -> std::optional<std::uint64_t> {
    // A non-negative integer may be stored signed (a document built in code, not parsed).
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) return v.get<std::uint64_t>();
    why = v.is_number() ? "expected a non-negative integer" : mismatch("a non-negative integer", v);
    return std::nullopt;
  });
}

// Any numeric storage converts, so an integer beyond the range a double holds exactly comes back
// rounded.
Result<double> arg_number(const Call& call, std::string_view key) {
  return read<double>(call, key, [](const Json& v, std::string& why) -> std::optional<double> {
    if (v.is_number()) return v.get<double>();
    why = mismatch("a number", v);
    return std::nullopt;
  });
}

// Returns a copy of the value. Unlike opt_json, a present null is returned as null rather than
// treated as absent.
Result<Json> arg_json(const Call& call, std::string_view key) {
  auto found = lookup(call, key);
  if (!found) return fail(found.error());
  return **found;
}

// Non-object arguments, an absent key and a null value all give an empty optional and no error.
// Only a present non-null value goes through arg_string, so 5 still rejects with "expected a
// string, found a number".
Result<std::optional<std::string>> opt_string(const Call& call, std::string_view key) {
  if (!call.args.is_object() || !call.args.contains(key) || call.args[std::string(key)].is_null())
    return std::optional<std::string>{};
  auto v = arg_string(call, key);
  if (!v) return fail(v.error());
  return std::optional<std::string>(std::move(v).value());
}

// Never fails: any present non-null value, whatever its type, is copied out as it is.
Result<std::optional<Json>> opt_json(const Call& call, std::string_view key) {
  if (!call.args.is_object() || !call.args.contains(key) || call.args[std::string(key)].is_null())
    return std::optional<Json>{};
  return std::optional<Json>(call.args[std::string(key)]);
}

}  // namespace qv::shell
