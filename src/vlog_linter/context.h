#pragma once

// Everything a lint rule may look at for one file. The text, tokens, tree and
// line index are borrowed and must outlive the context; the semantic model is
// either borrowed from the caller or built on first use and kept, and the
// signal table is built on first use and kept. What is built on first use is
// built under the context's lock, so the rules of one run may share the
// context across threads; anything else a rule reads is never written during
// the run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vlog_linter/signals.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/span.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_semantic/semantics.h"

namespace vlog_linter::context {

using vlog_parser::span::TextRange;

namespace semantics_cell {
// A model the caller owns; it must outlive the context.
struct Borrowed {
  const vlog_semantic::Semantics* semantics;
};
// Filled by `vlog_semantic::analyze` on first use.
struct Lazy {
  std::optional<vlog_semantic::Semantics> semantics;
};
}  // namespace semantics_cell

using SemanticsCell = std::variant<semantics_cell::Borrowed, semantics_cell::Lazy>;

struct LintContext {
  std::string_view text;
  std::span<const vlog_parser::token::Token> tokens;  // ends with the end-of-text token
  const vlog_parser::ast::SourceFile* parse = nullptr;
  // The lines the rules judge and report by: those an editor shows. The
  // caller's index, or `own_lines` when the text has a lone "\r", which
  // ends a line in an editor but not in the caller's index.
  const vlog_parser::line_index::LineIndex* line_index = nullptr;
  std::unique_ptr<const vlog_parser::line_index::LineIndex> own_lines;
  std::optional<std::string> file_name;  // rules read only its last component
  // Every string literal, in text order: the string tokens and the strings
  // inside directives and macro uses (vlog_parser::strings::string_literals).
  std::vector<TextRange> strings;
  std::size_t indent = 2;  // spaces per tab in the tab fix
  SemanticsCell semantics_cell = semantics_cell::Lazy{};
  // The signal table; empty until `signals` first builds it.
  std::optional<vlog_linter::signals::Signals> signal_table;
  // Held while the model or the signal table is built or looked for.
  std::unique_ptr<std::mutex> first_use = std::make_unique<std::mutex>();

  // A context over one parsed text; strings collected, indent 2, model lazy,
  // lines as an editor shows them.
  static LintContext from_parse(std::string_view text, std::span<const vlog_parser::token::Token> tokens,
                                const vlog_parser::ast::SourceFile& parse,
                                const vlog_parser::line_index::LineIndex& line_index,
                                std::optional<std::string> file_name);

  // Lends the caller's model for this file instead of building one.
  void borrow_semantics(const vlog_semantic::Semantics& semantics) {
    semantics_cell = semantics_cell::Borrowed{&semantics};
  }

  // The borrowed model, or the one built on the first call.
  const vlog_semantic::Semantics& semantics();

  // The file's signal table, built on the first call (after the semantic
  // model) and kept; it views into the text and the tree.
  const vlog_linter::signals::Signals& signals();

  // Line `line` (1-based) without its line end: its "\n" or lone "\r"; the
  // "\r" of a "\r\n" stays. Empty for line 0, a line past the last, or a cut that is not on a
  // character boundary.
  std::string_view line_text(std::uint32_t line) const;

  // Every comment of the file (each token's leading, then trailing comments),
  // sorted stably by start and end.
  std::vector<vlog_parser::token::Comment> comments() const;

 private:
  // semantics() with the lock held.
  const vlog_semantic::Semantics& model_locked();
};

}  // namespace vlog_linter::context
