#pragma once

// A value or an error, returned by every library operation that can fail.
// Libraries never throw across their interface; callers test `ok()` and read
// `value()` or `error()`.
// A Result owns what it holds; like any value it may move to another thread.

#include <cassert>
#include <utility>
#include <variant>

namespace support {

template <typename E>
struct Err {
  E error;
};

template <typename E>
Err(E) -> Err<E>;

// Wraps an error so that `return support::fail(e);` converts to any Result<T, E>.
template <typename E>
[[nodiscard]] Err<std::decay_t<E>> fail(E&& error) {
  return Err<std::decay_t<E>>{std::forward<E>(error)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <typename F>
  Result(Err<F> err) : state_(std::in_place_index<1>, std::move(err.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  const E& error() const& {
    assert(!ok());
    return std::get<1>(state_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(state_));
  }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> state_;
};

// Result of an operation that yields nothing on success.
struct Unit {};

}  // namespace support
