#pragma once

// Records shared by every area of the syntax tree: the comments and
// attributes hung on a node, names, verbatim text and list directives. Texts
// view into the parsed document's text or into the tree's arena.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vlog_parser/arena.h"
#include "vlog_parser/span.h"
#include "vlog_parser/token.h"

namespace vlog_parser::ast {

using span::TextRange;
using token::Comment;

// Text kept as written: one token, or a slice of the source.
struct RawText {
  std::string_view text;
  TextRange range;
  std::uint32_t column = 0;  // 1-based column of the first character
};

// What is attached to one node (item, statement, list entry, list directive).
// The trailing comment is held by pointer: most nodes have none, and an
// inline optional made every item, statement and list entry 40 bytes larger
// (the tree went from 11.8 to 10.4 bytes per corpus byte; parse_corpus).
struct Meta {
  List<Comment> leading;              // comments before the node
  List<Comment> before_sep;           // after the node, before its separator or closer
  List<RawText> attributes;           // (* ... *) tokens before an item or statement
  const Comment* trailing = nullptr;  // optional: after the node (or its separator) on its line
  bool blank_before = false;          // a blank line precedes the node
};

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
