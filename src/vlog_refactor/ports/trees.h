#pragma once

// The tolerant parses one port operation reads, one per text: a file that
// several steps look at (finding the port, planning, the signature check) is
// parsed once, and a parse the caller already holds is parsed not at all.

#include <cstddef>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_refactor::ports {

class Trees {
 public:
  // Lets `file`, borrowed, serve as the parse of every text equal to its own;
  // it must be a tolerant parse and outlive these Trees.
  void lend(const vlog_parser::ast::SourceFile& file) { lent_ = &file; }

  // The tolerant parse of `text`, made on first use. Texts are told apart by
  // where they lie, so `text` must stay in place while these Trees live; the
  // parse is valid as long.
  const vlog_parser::ast::SourceFile& of(std::string_view text);

 private:
  const vlog_parser::ast::SourceFile* lent_ = nullptr;
  // Each text's parse by where the text lies: a lent one or one of `made_`.
  std::map<std::pair<const char*, std::size_t>, const vlog_parser::ast::SourceFile*> found_;
  std::vector<std::unique_ptr<const vlog_parser::ast::SourceFile>> made_;
};

}  // namespace vlog_refactor::ports
