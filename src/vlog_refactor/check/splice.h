#pragma once

// Splice verification: the proof every port refactoring passes before it is
// offered. The edits are applied, and the edited texts re-lexed, re-parsed
// and re-analysed: every untouched token and comment must stay in place with
// each replacement's own pieces where it stands, no comment may be cut, the
// parse may not get worse, and every declaration and name use outside the
// edits, in the edited files and in every file that mentions the word, must
// keep its meaning.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/result.h"
#include "support/worker_pool.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/check/shifts.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// One lexical piece of a text, compared without its place. Texts view into the
// lexed text or into the `Pieces` that holds the piece.
namespace piece {
struct Token {
  std::string_view text;
  vlog_parser::token::TokenKind kind{};
  friend bool operator==(const Token&, const Token&) = default;
};
struct Comment {
  std::string_view text;
  friend bool operator==(const Comment&, const Comment&) = default;
};
}  // namespace piece
using Piece = std::variant<piece::Token, piece::Comment>;

// "the token `{}`" or "the comment `{}`".
std::string describe(const Piece& piece);

// The pieces of one text: each token (the end of text left out) preceded by
// its leading comments and followed by its trailing one, sorted by (start,
// end) with equal ranges in that order. Valid while the lexed text lives.
struct Pieces {
  vlog_parser::lexer::TokenList tokens;
  std::vector<std::pair<TextRange, Piece>> list;
};

// The pieces of `text`, or nothing when it does not lex.
std::optional<Pieces> pieces(std::string_view text);
// The same list from the tokens lexed from a text; valid while that text lives.
std::vector<std::pair<TextRange, Piece>> piece_list(const vlog_parser::lexer::TokenList& tokens);

// The refusal for the first place where the pieces an edited file shows
// (`written`) depart from those it should show (`expected`), or nothing when
// both agree. `shown` names the file.
std::optional<std::string> compare_pieces(std::span<const Piece> expected, std::span<const Piece> written,
                                          std::string_view action, std::string_view shown);

// The ranges the meaning comparison leaves out, by file path: the old ranges
// of each file's edits, and the ranges their new texts occupy after them.
struct Excluded {
  std::map<std::string, std::vector<TextRange>, std::less<>> before;
  std::map<std::string, std::vector<TextRange>, std::less<>> after;
};

// Where each group's new texts stand in its edited text (groups naming no
// source are left out).
Excluded excluded(std::span<const FileText> sources, std::span<const EditGroup> groups);

// What a caller already made of a source's unedited text: its tokens and
// their tolerant parse, so that the proof does not lex and parse it again.
struct Unedited {
  const vlog_parser::lexer::TokenList* tokens = nullptr;  // lexed from the source's text
  const vlog_parser::ast::SourceFile* tree = nullptr;     // the tolerant parse of those tokens
  std::size_t problems = 0;                               // that parse's diagnostics
};
// The unedited text's tokens and parse of a source, by source index; none
// when the caller has not made them.
using UneditedFn = std::function<std::optional<Unedited>(std::uint32_t source)>;

// Proves the edit `groups` (each sorted by (start, end), without overlaps)
// over `scope`: success, or one refusal sentence opened by `action` (such as
// "adding port `c` to `leaf`"). Unedited sources whose text contains `word`
// as a whole word are checked for changes of meaning too. Only the scope's
// cache of analyses changes; unchanged files reuse what it holds. The block
// comments at `droppable` (source index, range) were written by tarvek as
// placeholders and may be deleted; every other comment must stay. `unedited`,
// when given, hands over what the caller made of the edited sources' texts
// before the edit. When the edit is proved and `edited` is given, it receives
// each edited source's tolerant parse of its edited text (which the tree
// holds), in group order. The edited files are lexed, parsed and analysed
// side by side on `pool` when one is given; the answer is the same.
support::Result<support::Unit, std::string> verify_splice(
    scope::Scope& scope, std::span<const EditGroup> groups, std::string_view word, std::string_view action,
    std::span<const std::pair<std::uint32_t, TextRange>> droppable = {}, const UneditedFn& unedited = {},
    std::vector<std::pair<std::uint32_t, vlog_parser::ast::SourceFile>>* edited = nullptr,
    support::WorkerPool* pool = nullptr);

}  // namespace vlog_refactor::check
