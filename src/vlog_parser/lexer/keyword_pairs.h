#pragma once

// Scope keywords ("begin"/"end", "module"/"endmodule", "fork"/"join", ...)
// matched on tokens alone, so the answer is useful for text that does not
// parse: the pairs with their nesting depth, the openers never closed and the
// closers that close nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_parser::pairs {

// One rule of the opener table: an opener and the closers that end it. The
// first closer is the one named when the opener is left open.
struct Rule {
  std::string_view opener;
  std::span<const std::string_view> closers;
};

// The 21 rules in table order; a rule's number is its index. Static storage.
std::span<const Rule> rules();

struct RuleRef {
  std::size_t number = 0;
  const Rule* rule = nullptr;
};

// The rule whose opener is exactly `word`.
std::optional<RuleRef> opener_rule(std::string_view word);

// The table's closer equal to `word` (static text), searched in table order.
std::optional<std::string_view> closer_keyword(std::string_view word);

// Whether the opener keyword at `index` opens a scope there: not "fork" after
// "wait"/"disable", "property"/"sequence" not followed by a name, "function"
// after "with", "clocking" name ";", "interface" after "virtual", "(" or ","
// or before "class". Requires `index` inside `tokens`.
bool opens_a_scope(std::span<const vlog_parser::token::Token> tokens, std::size_t index);

// The closers of the rule opened at `index`, when `index` is inside `tokens`,
// its text is an opener and `opens_a_scope` holds. The token's kind is not
// checked.
std::optional<std::span<const std::string_view>> opens_scope_at(
    std::span<const vlog_parser::token::Token> tokens, std::size_t index);

// Keyword texts below are static (the table's own strings).
struct Pair {
  std::string_view opener;
  vlog_parser::span::TextRange open;
  vlog_parser::span::TextRange close;
  std::uint32_t depth = 0;  // "begin" and "fork" scopes open around the opener

  friend bool operator==(const Pair&, const Pair&) = default;
};

struct Unmatched {
  std::string_view keyword;  // the opener left open, or the closer that closes nothing
  std::string_view partner;  // what is missing: the first closer, or the first rule's opener
  vlog_parser::span::TextRange range;

  friend bool operator==(const Unmatched&, const Unmatched&) = default;
};

// Each list sorted by start offset, stably.
struct ScopeAnalysis {
  std::vector<Pair> pairs;
  std::vector<Unmatched> unclosed;
  std::vector<Unmatched> stray;
};

// One pass over a document's tokens; never fails.
ScopeAnalysis analyze(std::span<const vlog_parser::token::Token> tokens);

// A keyword-pairing hint for a document with syntax errors.
struct PairingFinding {
  std::string message;
  vlog_parser::span::TextRange range;

  friend bool operator==(const PairingFinding&, const PairingFinding&) = default;
};

inline constexpr std::size_t kMaxPairingFindings = 20;

// The unclosed openers' and stray closers' messages, ordered by start offset
// (an unclosed opener before a stray closer at the same start), at most
// kMaxPairingFindings of them.
std::vector<PairingFinding> missing_end_diagnostics(const ScopeAnalysis& analysis);

}  // namespace vlog_parser::pairs
