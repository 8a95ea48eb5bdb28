#pragma once

// The memory of one parsed file. Every node, list and joined string of a tree
// is allocated here and freed at once with the arena; nodes are therefore
// trivially destructible and are never destroyed one by one.
// An arena is filled by the one thread that parses its file; afterwards it is
// only read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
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

  // Takes over the blocks of `other`, whose objects then live as long as
  // this arena; `other` is left empty. Allocation goes on in this arena's
  // current block.
  void adopt(Arena&& other) {
    used_ += other.used();
    blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    other.blocks_.clear();
    other.block_start_ = other.cur_ = other.end_ = nullptr;
    other.used_ = 0;
    other.next_size_ = 2048;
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

namespace detail {

// Growable vectors kept for reuse by the ListBuilders of one element type on
// one thread, so that building a list touches no fresh memory once warm.
// Vectors that grew past kKeepBytes are freed rather than kept.
template <typename T>
class ScratchPool {
 public:
  static std::vector<T> take() {
    auto& free = free_list();
    if (free.empty()) return {};
    std::vector<T> out = std::move(free.back());
    free.pop_back();
    return out;
  }
  static void give(std::vector<T>&& v) {
    auto& free = free_list();
    if (v.capacity() == 0 || v.capacity() * sizeof(T) > kKeepBytes || free.size() >= kKeepCount) return;
    v.clear();
    free.push_back(std::move(v));
  }

 private:
  static constexpr std::size_t kKeepBytes = std::size_t{256} << 10;
  static constexpr std::size_t kKeepCount = 64;
  static std::vector<std::vector<T>>& free_list() {
    thread_local std::vector<std::vector<T>> free;
    return free;
  }
};

}  // namespace detail

// Builds a List<T>: the entries gather in a reused scratch vector and
// `finish` copies them into the arena at their exact size, so a tree holds
// no abandoned or unused list storage. References from `back()` and `[]` stay
// valid until the next push. Lists used to double inside the arena: the exact
// copy cut the arena from 35.6 to 11.7 bytes per corpus byte (parse_corpus).
template <typename T>
class ListBuilder {
  static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
  static_assert(std::is_trivially_copyable_v<T>, "list entries are copied bytewise");

 public:
  explicit ListBuilder(Arena& arena) : arena_(&arena) {}
  ~ListBuilder() { detail::ScratchPool<T>::give(std::move(items_)); }
  ListBuilder(const ListBuilder&) = delete;
  ListBuilder& operator=(const ListBuilder&) = delete;

  void push_back(const T& item) {
    if (items_.capacity() == 0) items_ = detail::ScratchPool<T>::take();
    items_.push_back(item);
  }
  void append(List<T> items) {
    for (const T& item : items) push_back(item);
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }
  T& back() { return items_.back(); }
  T& operator[](std::uint32_t i) { return items_[i]; }
  // The entries so far, copied into the arena.
  List<T> finish() const { return arena_->copy(std::span<const T>(items_.data(), items_.size())); }

 private:
  Arena* arena_;
  std::vector<T> items_;
};

}  // namespace vlog_parser::ast
