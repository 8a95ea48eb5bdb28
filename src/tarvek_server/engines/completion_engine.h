#pragma once

// The completion engine: what the text around the cursor allows (macros after
// a backtick; instantiations and always blocks at module level; statement
// templates in procedural code; names, keywords and words everywhere), and the
// filling of the collector group by group.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/engines/completion_items.h"
#include "tarvek_server/project/state.h"
#include "vlog_parser/lexer/keyword_pairs.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_refactor/instantiate/plan.h"
#include "vlog_semantic/semantics.h"

namespace tarvek_server::completion {

// The reserved words in the order completion offers them.
std::span<const std::string_view> keywords();

// Whether the begin token starting at `begin_start` opens a procedural block:
// looking back from it, an event control or an always/initial/final keyword
// comes before a statement end or another block keyword. Parentheses are
// passed whole; an `else` continues from the if it belongs to (the action
// blocks of an assertion are procedural), and a statement end inside a case
// continues from the case keyword.
bool is_procedural(std::span<const vlog_parser::token::Token> tokens, std::uint32_t begin_start);

// The indentation for text inserted at `offset`: the blanks that start its
// line (up to the offset) and one level of `indent` spaces (two without).
vlog_refactor::instantiate::Layout layout_at(std::optional<std::uint32_t> indent, std::string_view text,
                                             std::uint32_t offset);

// A keyword scope around the cursor: its opener and the opener's token range.
struct Enclosing {
  std::string_view keyword;
  vlog_parser::span::TextRange range;
};

// The scopes around `offset`, innermost first: matched pairs that hold it,
// then openers never closed that end at or before it.
std::vector<Enclosing> enclosing_scopes(const vlog_parser::pairs::ScopeAnalysis& analysis,
                                        std::uint32_t offset);

// The document's identifier and system-name words that start with `prefix`
// (no macro uses, no escaped identifiers), in token order with repeats.
std::vector<std::string_view> word_tier(std::span<const vlog_parser::token::Token> tokens,
                                        std::string_view prefix);

// Where a word typed at the cursor stands.
struct Context {
  bool module_level = false;
  bool statement = false;
};

// The context decision for a word starting at `word_start`; `line_start_word`
// and `else_position` tell how the word stands on its line.
Context decide(std::span<const vlog_parser::token::Token> tokens, std::uint32_t word_start,
               bool line_start_word, bool else_position);
// The same with the scope keywords of `tokens` already matched.
Context decide(std::span<const vlog_parser::token::Token> tokens,
               const vlog_parser::pairs::ScopeAnalysis& analysis, std::uint32_t word_start,
               bool line_start_word, bool else_position);

// The completion answer at `position` of the open document `uri`: null or
// {"isIncomplete", "items"}.
json::Json completions(const state::Workspace& workspace, std::string_view uri, protocol::Position position,
                       bool snippets);

}  // namespace tarvek_server::completion
