#pragma once

// The growable array behind a token list. Unlike std::vector it grows and
// shrinks with realloc, which trims a block in place: the lexer reserves for
// the densest likely text and gives the unused tail back at the end without
// copying the tokens (a copy cost a fifth of tokenize, bench_tokenize).

#include <cstddef>
#include <cstdlib>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "vlog_parser/lexer/token.h"

namespace vlog_parser::lexer {

class TokenArray {
 public:
  static_assert(std::is_trivially_copyable_v<token::Token> && std::is_trivially_destructible_v<token::Token>);

  TokenArray() = default;
  TokenArray(TokenArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TokenArray& operator=(TokenArray&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  TokenArray(const TokenArray&) = delete;
  TokenArray& operator=(const TokenArray&) = delete;
  ~TokenArray() { std::free(data_); }

  std::span<const token::Token> span() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == capacity_; }
  token::Token& back() { return data_[size_ - 1]; }
  token::Token& at(std::size_t i) { return data_[i]; }
  const token::Token& operator[](std::size_t i) const { return data_[i]; }

  // Storage for the next token, to be constructed there (placement new): a
  // token built elsewhere and copied in cost a fifth more (bench_tokenize).
  // Requires room (see `full`).
  void* push_slot() { return data_ + size_++; }
  // Takes `n` more slots, left as they are, to be assigned whole. Requires room.
  void append_slots(std::size_t n) { size_ += n; }

  // Sets the capacity to `n` (at least the size); throws std::bad_alloc as
  // std::vector would when memory runs out.
  void set_capacity(std::size_t n) {
    if (n < size_) n = size_;
    if (n == capacity_) return;
    if (n == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    void* p = std::realloc(data_, n * sizeof(token::Token));
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<token::Token*>(p);
    capacity_ = n;
  }

 private:
  token::Token* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vlog_parser::lexer
