#pragma once

// The tolerant parses of the closed files that requests such as the
// hierarchies read, kept while the file's text stays the same, so that
// asking again parses nothing. Owned by the Workspace, used on its thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "tarvek_server/protocol/convert.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/tree/ast.h"

namespace tarvek_server::parse_cache {

// A text's tolerant parse with the tables that convert positions in it.
struct ParsedText {
  explicit ParsedText(std::shared_ptr<const std::string> text);

  vlog_parser::ast::SourceFile file;  // holds the text
  vlog_parser::line_index::LineIndex lines;
  convert::LineTable table;

  // Valid while this ParsedText lives.
  convert::Positions positions() const { return convert::Positions(*file.text, lines, table); }
};

class ParseCache {
 public:
  // The parse of `text` (never null), the text of the file at `path`: the
  // kept one when it was made from this very text object, else made now and
  // kept in its place. The least recently used parses are dropped once the
  // texts kept pass kMaxBytes.
  std::shared_ptr<const ParsedText> parse(const std::string& path, std::shared_ptr<const std::string> text);

  // The texts of the parses kept stay below this many bytes (a parse takes a
  // few times its text); a larger text is parsed and not kept.
  static constexpr std::size_t kMaxBytes = 4u << 20;

 private:
  struct Entry {
    std::shared_ptr<const ParsedText> parsed;
    std::uint64_t used = 0;
  };
  void make_room(std::size_t bytes);

  std::unordered_map<std::string, Entry> entries_;
  std::size_t bytes_ = 0;    // of the kept parses' texts
  std::uint64_t clock_ = 0;  // counts calls
};

}  // namespace tarvek_server::parse_cache
