#pragma once

// Records shared by every area of the syntax tree: the comments and
// attributes hung on a node, names, verbatim text and list directives. Texts
// view into the parsed document's text or into the tree's arena.

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_parser/tree/arena.h"

namespace vlog_parser::ast {

using span::TextRange;
using token::Comment;

// Text kept as written: one token, or a slice of the source.
struct RawText {
  std::string_view text;
  TextRange range;
  std::uint32_t column = 0;  // 1-based column of the first character
};

// An optional text in 16 bytes, where std::optional<std::string_view> takes
// 24; it reads like that optional and converts to and from it. Absent is a
// null data pointer, so a present text never has one (an empty text points
// at a static "").
class OptionalText {
 public:
  OptionalText() = default;
  OptionalText(std::nullopt_t) {}
  OptionalText(std::string_view text) : text_(text.data() ? text : std::string_view("", 0)) {}
  OptionalText(const char* text) : OptionalText(std::string_view(text)) {}
  OptionalText(const std::optional<std::string_view>& text) : OptionalText() {
    if (text) *this = OptionalText(*text);
  }
  operator std::optional<std::string_view>() const {
    return has_value() ? std::optional<std::string_view>(text_) : std::nullopt;
  }

  bool has_value() const { return text_.data() != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string_view& operator*() const { return text_; }
  const std::string_view* operator->() const { return &text_; }
  std::string_view value_or(std::string_view absent) const { return has_value() ? text_ : absent; }

  friend bool operator==(const OptionalText& a, std::string_view b) { return a.has_value() && a.text_ == b; }
  friend bool operator==(const OptionalText& a, const char* b) { return a == std::string_view(b); }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a.has_value(); }
  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.has_value() == b.has_value() && a.text_ == b.text_;
  }

 private:
  std::string_view text_;
};

// A kind's payload held in the arena. The variants of items and statements
// box their rare large kinds so that the common small ones do not pay for
// them in every node; the payload is read with `->` or `*`. Never null in a
// finished tree.
template <typename T>
class Box {
 public:
  explicit Box(const T* payload) : payload_(payload) {}
  const T& operator*() const { return *payload_; }
  const T* operator->() const { return payload_; }
  const T* get() const { return payload_; }

 private:
  const T* payload_;
};

namespace detail {
template <typename T>
const T& unbox(const T& payload) {
  return payload;
}
template <typename T>
const T& unbox(const Box<T>& payload) {
  return *payload;
}
}  // namespace detail

// std::visit for the kinds of a node that hands a boxed payload to the
// visitor as the payload itself: visitors name every kind by its own type.
template <typename Visitor, typename... Kinds>
decltype(auto) visit(Visitor&& visitor, const std::variant<Kinds...>& kind) {
  return std::visit([&](const auto& payload) -> decltype(auto) { return visitor(detail::unbox(payload)); },
                    kind);
}

// The payload of kind T when `kind` holds it, boxed or inline; else nullptr.
template <typename T, typename... Kinds>
const T* get_if(const std::variant<Kinds...>& kind) {
  if constexpr ((std::is_same_v<Kinds, Box<T>> || ...)) {
    const Box<T>* box = std::get_if<Box<T>>(&kind);
    return box ? box->get() : nullptr;
  } else {
    return std::get_if<T>(&kind);
  }
}

// The rarely written parts of a Meta, kept apart so that the many nodes
// without them stay small.
struct MetaExtra {
  List<Comment> before_sep;
  List<RawText> attributes;
};

// What is attached to one node (item, statement, list entry, list directive).
// The trailing comment is held by pointer: most nodes have none, and an
// inline optional made every item, statement and list entry 40 bytes larger
// (the tree went from 11.8 to 10.4 bytes per corpus byte; parse_corpus).
// The comment lists are read through accessors: `before_sep` and
// `attributes` are rare and live behind one pointer, and `leading` is kept
// as a pointer and a count so that `blank_before` fills the word beside the
// count (64 to 32 bytes per node).
class Meta {
 public:
  // Comments before the node.
  List<Comment> leading() const { return {leading_, leading_size_}; }
  // After the node, before its separator or closer.
  List<Comment> before_sep() const { return extra_ ? extra_->before_sep : List<Comment>{}; }
  // The (* ... *) tokens before an item or statement.
  List<RawText> attributes() const { return extra_ ? extra_->attributes : List<RawText>{}; }

  void set_leading(List<Comment> comments) {
    leading_ = comments.begin();
    leading_size_ = comments.size();
  }
  void set_before_sep(Arena& arena, List<Comment> comments) {
    if (extra_ || !comments.empty()) extra_ = arena.make<MetaExtra>(comments, attributes());
  }
  void set_attributes(Arena& arena, List<RawText> attributes) {
    if (extra_ || !attributes.empty()) extra_ = arena.make<MetaExtra>(before_sep(), attributes);
  }

 private:
  const Comment* leading_ = nullptr;
  std::uint32_t leading_size_ = 0;

 public:
  bool blank_before = false;          // a blank line precedes the node (or its first leading comment)
  bool blank_after_comments = false;  // a blank line stands between the last leading comment and the node
  const Comment* trailing = nullptr;  // optional: after the node (or its separator) on its line

 private:
  const MetaExtra* extra_ = nullptr;
};

static_assert(sizeof(Meta) == 32);

// An identifier with the range of its token.
struct Name {
  std::string_view text;
  TextRange range;
};

// A compiler directive or macro use standing between the entries of a list.
struct ListDirective {
  std::string_view text;
  TextRange range;
  std::uint32_t column = 0;
  Meta meta;
  std::uint32_t index = 0;  // number of list entries before it
  bool comma = false;       // a "," directly after it was consumed with it
};

}  // namespace vlog_parser::ast
