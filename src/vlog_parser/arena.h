#pragma once

// The memory of one parsed file. Every node, list and joined string of a tree
// is allocated here and freed at once with the arena; nodes are therefore
// trivially destructible and are never destroyed one by one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vlog_parser::ast {

// A read-only list living in an arena: a pointer and a count. Valid while the
// arena that holds its elements lives.
template <typename T>
class List {
 public:
  List() = default;
  List(const T* data, std::uint32_t size) : data_(data), size_(size) {}

  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::uint32_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  std::span<const T> span() const { return {data_, size_}; }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Raw storage; never fails short of the process running out of memory.
  void* allocate(std::size_t size, std::size_t align) {
    auto p = reinterpret_cast<std::uintptr_t>(cur_);
    std::uintptr_t aligned = (p + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    if (cur_ == nullptr || aligned + size > reinterpret_cast<std::uintptr_t>(end_)) {
      grow(size + align);
      p = reinterpret_cast<std::uintptr_t>(cur_);
      aligned = (p + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    }
    cur_ = reinterpret_cast<std::byte*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
  }

  template <typename T, typename... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
    return new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }

  template <typename T>
  List<T> copy(std::span<const T> items) {
    static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
    if (items.empty()) return {};
    T* out = static_cast<T*>(allocate(sizeof(T) * items.size(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), out);
    return {out, static_cast<std::uint32_t>(items.size())};
  }

  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    char* out = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(out, text.data(), text.size());
    return {out, text.size()};
  }

  // Bytes handed out so far, for measurements.
  std::size_t used() const { return used_ + static_cast<std::size_t>(cur_ - block_start_); }

 private:
  void grow(std::size_t at_least) {
    used_ += static_cast<std::size_t>(cur_ - block_start_);
    next_size_ = next_size_ < kMaxBlock ? next_size_ * 2 : kMaxBlock;
    std::size_t size = at_least > next_size_ ? at_least : next_size_;
    blocks_.push_back(
        std::unique_ptr<std::byte[]>(new std::byte[size]));  // not zeroed: every object is constructed
    block_start_ = cur_ = blocks_.back().get();
    end_ = cur_ + size;
  }

  static constexpr std::size_t kMaxBlock = std::size_t{1} << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* block_start_ = nullptr;
  std::byte* cur_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t next_size_ = 2048;
  std::size_t used_ = 0;
};

// Builds a List<T> in an arena without touching the heap: the storage doubles
// inside the arena and the abandoned copies are freed with it (at most twice
// the list's final size).
template <typename T>
class ListBuilder {
 public:
  explicit ListBuilder(Arena& arena) : arena_(&arena) {}

  void push_back(const T& item) {
    if (size_ == capacity_) reserve(capacity_ == 0 ? 4 : capacity_ * 2);
    new (data_ + size_) T(item);
    ++size_;
  }
  void append(List<T> items) {
    for (const T& item : items) push_back(item);
  }
  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& back() { return data_[size_ - 1]; }
  T& operator[](std::uint32_t i) { return data_[i]; }
  List<T> finish() const { return {data_, size_}; }

 private:
  void reserve(std::uint32_t capacity) {
    static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
    T* fresh = static_cast<T*>(arena_->allocate(sizeof(T) * capacity, alignof(T)));
    if (size_ != 0) std::uninitialized_copy(data_, data_ + size_, fresh);
    data_ = fresh;
    capacity_ = capacity;
  }

  Arena* arena_;
  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace vlog_parser::ast
