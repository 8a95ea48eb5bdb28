#pragma once

// The tolerant parses one port operation reads, one per text: a file that
// several steps look at (finding the port, planning, the signature check, the
// proof of the edit) is lexed and parsed once, and a parse the caller already
// holds is parsed not at all.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/check/splice.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

class Trees {
 public:
  // Parses made together, and the operation's proof, run on `pool` when one
  // is given.
  explicit Trees(support::WorkerPool* pool = nullptr) : pool_(pool) {}
  // Frees the parses side by side on the pool too.
  ~Trees();
  Trees(const Trees&) = delete;
  Trees& operator=(const Trees&) = delete;

  support::WorkerPool* pool() const { return pool_; }

  // Lets `file`, borrowed, serve as the parse of every text equal to its own;
  // it must be a tolerant parse and outlive these Trees.
  void lend(const vlog_parser::ast::SourceFile& file) { lent_ = &file; }

  // The tolerant parse of `text`, made on first use. Texts are told apart by
  // where they lie, so `text` must stay in place while these Trees live; the
  // parse is valid as long.
  const vlog_parser::ast::SourceFile& of(std::string_view text);
  // The positions in `texts` of those not parsed yet, each text once.
  std::vector<std::size_t> missing(std::span<const std::string_view> texts) const;
  // Lets `parsed`, a parse of `text` made elsewhere, serve as its parse; the
  // same rules hold as for `of`.
  void adopt(std::string_view text, std::shared_ptr<const scope::Parsed> parsed);

  // The tokens and parse made here of `text`, which the splice proof takes
  // in place of its own; none for a text not parsed yet, one the lent parse
  // served, or one that does not lex.
  std::optional<check::Unedited> unedited(std::string_view text) const;

 private:
  struct Found {
    const vlog_parser::ast::SourceFile* file = nullptr;
    const scope::Parsed* made = nullptr;  // null for the lent parse
  };

  // The lent parse when it serves `text`, else null.
  const vlog_parser::ast::SourceFile* lent_for(std::string_view text) const;

  support::WorkerPool* pool_ = nullptr;
  const vlog_parser::ast::SourceFile* lent_ = nullptr;
  // Each text's parse by where the text lies.
  std::map<std::pair<const char*, std::size_t>, Found> found_;
  std::vector<std::shared_ptr<const scope::Parsed>> made_;
};

}  // namespace vlog_refactor::ports
