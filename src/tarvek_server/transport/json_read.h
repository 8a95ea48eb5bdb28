#pragma once

// Typed reading of JSON values. Integers and floats stay apart, integer ranges
// are checked exactly, null counts as absent for optional members, unknown
// members are ignored, and every failure is one line of text in one style:
//   "invalid type: {found}, expected {what}"   the value has another JSON type
//   "invalid value: {found}, expected {what}"  right type, out of range
//   "missing field `{key}`"                   a required member is absent

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace tarvek_server::json {

using Json = nlohmann::json;

template <typename T>
using ReadResult = support::Result<T, std::string>;

// How a value is named in error texts: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string describe(const Json& value);

// "invalid type: {describe(value)}, expected {expected}".
std::string invalid_type(const Json& value, std::string_view expected);

// Reads one value as T. Supported: bool, std::string, std::int32_t,
// std::uint32_t, std::int64_t, std::uint64_t, double (any number), Json (any).
template <typename T>
ReadResult<T> read(const Json& value);
template <>
ReadResult<bool> read<bool>(const Json& value);
template <>
ReadResult<std::string> read<std::string>(const Json& value);
template <>
ReadResult<std::int32_t> read<std::int32_t>(const Json& value);
template <>
ReadResult<std::uint32_t> read<std::uint32_t>(const Json& value);
template <>
ReadResult<std::int64_t> read<std::int64_t>(const Json& value);
template <>
ReadResult<std::uint64_t> read<std::uint64_t>(const Json& value);
template <>
ReadResult<double> read<double>(const Json& value);
template <>
ReadResult<Json> read<Json>(const Json& value);

// Requires an object; `what` names the record in the error ("struct CancelParams").
ReadResult<const Json*> object(const Json& value, std::string_view what);

// The member `key` of an object, or nullptr when absent or null.
const Json* member(const Json& object, std::string_view key);

// Reads the member `key` of an object; absent and null give none.
template <typename T>
ReadResult<std::optional<T>> optional(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::optional<T>{};
  auto read_value = read<T>(*value);
  if (!read_value) return support::fail(std::move(read_value).error());
  return std::optional<T>{std::move(read_value).value()};
}

// Reads the member `key` of an object; absent or null is "missing field".
template <typename T>
ReadResult<T> required(const Json& object, std::string_view key) {
  auto value = optional<T>(object, key);
  if (!value) return support::fail(std::move(value).error());
  if (!value->has_value()) return support::fail("missing field `" + std::string(key) + "`");
  return std::move(**value);
}

}  // namespace tarvek_server::json
