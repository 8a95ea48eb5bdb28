#pragma once

// Reading of parameter records from JSON objects, one field at a time, with
// the error texts of json_read.h. A field whose value has the wrong shape
// fails the record with that value's error; when every present field reads,
// the first absent required field, in field order, fails it with "missing
// field `{}`". Null counts as absent only for optional fields.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::record {

using json::Json;
using json::ReadResult;

template <typename T>
using ReadFn = ReadResult<T> (*)(const Json&);

class Fields {
 public:
  // `record` names the expected shape in the error for a value that is not
  // an object, e.g. "struct HoverParams".
  Fields(const Json& value, std::string_view record) {
    if (value.is_object()) {
      object_ = &value;
    } else {
      error_ = json::invalid_type(value, record);
    }
  }

  template <typename T>
  void required(std::string_view key, T& out, ReadFn<T> read) {
    if (object_ == nullptr || error_) return;
    auto it = object_->find(key);
    if (it == object_->end()) {
      if (!missing_) missing_ = "missing field `" + std::string(key) + "`";
      return;
    }
    take(read(*it), out);
  }

  template <typename T>
  void optional(std::string_view key, std::optional<T>& out, ReadFn<T> read) {
    if (object_ == nullptr || error_) return;
    const Json* value = json::member(*object_, key);
    if (value == nullptr) return;
    T v{};
    if (take(read(*value), v)) out = std::move(v);
  }

  // The record when every field read, else the first error.
  template <typename T>
  ReadResult<T> finish(T record) {
    if (error_) return support::fail(std::move(*error_));
    if (missing_) return support::fail(std::move(*missing_));
    return record;
  }

 private:
  template <typename T>
  bool take(ReadResult<T> read, T& out) {
    if (!read) {
      error_ = std::move(read).error();
      return false;
    }
    out = std::move(read).value();
    return true;
  }

  const Json* object_ = nullptr;
  std::optional<std::string> error_;
  std::optional<std::string> missing_;
};

// A JSON array read element by element.
template <typename T, ReadFn<T> Read>
ReadResult<std::vector<T>> list(const Json& value) {
  if (!value.is_array()) return support::fail(json::invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const Json& item : value) {
    auto read = Read(item);
    if (!read) return support::fail(std::move(read).error());
    out.push_back(std::move(read).value());
  }
  return out;
}

}  // namespace tarvek_server::record
