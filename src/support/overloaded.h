#pragma once

// A compile-time helper without state.

namespace support {

// Builds one visitor from several lambdas for std::visit; a kind left out of a
// variant visit then fails to compile.
template <typename... Fs>
struct overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

}  // namespace support
