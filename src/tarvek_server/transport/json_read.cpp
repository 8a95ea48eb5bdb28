/*
 * Converts JSON values to C++ types with strict checks and words the failures. Each read<T> with a
 * required type tests it before converting, so a mismatch comes back as a failed result and not as
 * a library exception. The integer versions share read_integer, which adds the range check, and
 * describe names the offending value in both kinds of error text.
 */
#include "tarvek_server/transport/json_read.h"

#include <fmt/format.h>

#include <limits>

namespace tarvek_server::json {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.dump());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string:
      // The replace handler keeps a string with invalid UTF-8 from throwing while its error text
      // is being built.
      return fmt::format("string {}", value.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

namespace {

template <typename Int>
ReadResult<Int> read_integer(const Json& value, std::string_view name) {
  // True for signed and unsigned storage alike, but not for floats, so 1.0 is refused as an
  // integer.
  if (!value.is_number_integer()) return support::fail(invalid_type(value, name));
  auto out_of_range = [&] { return fmt::format("invalid value: {}, expected {}", describe(value), name); };
  // The parser stores non-negative integers as unsigned. Comparing them as 64-bit unsigned keeps
  // values above the signed range from turning negative; 3000000000 read as i32 exceeds 2147483647
  // and fails.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return support::fail(out_of_range());
    return static_cast<Int>(n);
  }
  const auto n = value.get<std::int64_t>();
  if constexpr (std::is_unsigned_v<Int>) {
    if (n < 0) return support::fail(out_of_range());
  } else {
    // Compared in 64 bits before narrowing, so -3000000000 read as i32 is refused rather than cut
    // down to another number.
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) {
      return support::fail(out_of_range());
    }
  }
  return static_cast<Int>(n);
}

}  // namespace

template <>
ReadResult<bool> read<bool>(const Json& value) {
  if (!value.is_boolean()) return support::fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

template <>
ReadResult<std::string> read<std::string>(const Json& value) {
  if (!value.is_string()) return support::fail(invalid_type(value, "a string"));
  return value.get<std::string>();
}

template <>
ReadResult<std::int32_t> read<std::int32_t>(const Json& value) {
  return read_integer<std::int32_t>(value, "i32");
}

template <>
ReadResult<std::uint32_t> read<std::uint32_t>(const Json& value) {
  return read_integer<std::uint32_t>(value, "u32");
}

template <>
ReadResult<std::int64_t> read<std::int64_t>(const Json& value) {
  return read_integer<std::int64_t>(value, "i64");
}

template <>
ReadResult<std::uint64_t> read<std::uint64_t>(const Json& value) {
  return read_integer<std::uint64_t>(value, "u64");
}

template <>
ReadResult<double> read<double>(const Json& value) {
  // Integers are accepted too, so 3 reads as 3.0; those beyond 2^53 may be rounded.
  if (!value.is_number()) return support::fail(invalid_type(value, "f64"));
  return value.get<double>();
}

template <>
ReadResult<Json> read<Json>(const Json& value) {
  // Any value passes, null included, and the result is a copy.
  return value;
}

ReadResult<const Json*> object(const Json& value, std::string_view what) {
  if (!value.is_object()) return support::fail(invalid_type(value, what));
  // Points into the caller's value, which must outlive the result.
  return &value;
}

const Json* member(const Json& object, std::string_view key) {
  // A value that is not an object counts as having no members, so callers that need the error must
  // check with object() first.
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace tarvek_server::json
