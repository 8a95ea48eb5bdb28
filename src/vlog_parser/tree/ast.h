#pragma once

// The syntax tree of one text. Nodes live in the file's arena and view into
// the document's text; both are owned by the SourceFile, so every node, list
// and text reached from it stays valid exactly as long as the SourceFile.
// A tree never changes after parsing, so any number of threads may read it.

#include <memory>
#include <string>

#include "vlog_parser/tree/arena.h"
#include "vlog_parser/tree/ast_item.h"

namespace vlog_parser::ast {

struct SourceFile {
  List<Item> items;
  List<Comment> comments;  // comments after the last item
  TextRange range;         // 0 to the text's length

  std::shared_ptr<const std::string> text;  // the text every view points into
  std::unique_ptr<Arena> arena;             // every node, list and joined string
};

}  // namespace vlog_parser::ast
