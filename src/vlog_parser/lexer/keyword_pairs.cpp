/*
 * Pairs Verilog scope keywords on a flat token list with a stack, and words the messages for those
 * left unmatched. One constant table of openers and closers drives the lookups, and a rule's index
 * in it serves as its number in frames and counts. `analyze` walks the tokens once, sends openers
 * that pass the neighbour checks to a `Matcher`, and sends table closers there too. A closer pairs
 * with the innermost open frame that accepts it, and frames above that one are reported as
 * unclosed. `missing_end_diagnostics` then merges the sorted unclosed and stray lists into a
 * capped list of findings.
 */
#include "vlog_parser/lexer/keyword_pairs.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace vlog_parser::pairs {

namespace {

using vlog_parser::span::TextRange;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

constexpr std::string_view kEnd[] = {"end"};
// The order matters: an unclosed `fork` is reported as missing the front entry, `join`, though any
// of the three closes it.
constexpr std::string_view kJoin[] = {"join", "join_any", "join_none"};
constexpr std::string_view kEndcase[] = {"endcase"};
constexpr std::string_view kEndmodule[] = {"endmodule"};
constexpr std::string_view kEndfunction[] = {"endfunction"};
constexpr std::string_view kEndtask[] = {"endtask"};
constexpr std::string_view kEndgenerate[] = {"endgenerate"};
constexpr std::string_view kEndinterface[] = {"endinterface"};
constexpr std::string_view kEndpackage[] = {"endpackage"};
constexpr std::string_view kEndclass[] = {"endclass"};
constexpr std::string_view kEndprogram[] = {"endprogram"};
constexpr std::string_view kEndproperty[] = {"endproperty"};
constexpr std::string_view kEndsequence[] = {"endsequence"};
constexpr std::string_view kEndclocking[] = {"endclocking"};
constexpr std::string_view kEndgroup[] = {"endgroup"};
constexpr std::string_view kEndspecify[] = {"endspecify"};
constexpr std::string_view kEndprimitive[] = {"endprimitive"};

// Change this together with the table: too many entries fail to compile, but too few are silently
// filled up with empty rules.
constexpr std::size_t kRuleCount = 21;
// These two index the table below, so `begin` and `fork` must keep their places there; otherwise
// other scopes would count towards the depth.
constexpr std::size_t kBegin = 0;
constexpr std::size_t kFork = 1;

constexpr std::array<Rule, kRuleCount> kRules = {{
    {"begin", kEnd},
    {"fork", kJoin},
    {"case", kEndcase},
    {"casex", kEndcase},
    {"casez", kEndcase},
    {"randcase", kEndcase},
    {"module", kEndmodule},
    {"macromodule", kEndmodule},
    {"function", kEndfunction},
    {"task", kEndtask},
    {"generate", kEndgenerate},
    {"interface", kEndinterface},
    {"package", kEndpackage},
    {"class", kEndclass},
    {"program", kEndprogram},
    {"property", kEndproperty},
    {"sequence", kEndsequence},
    {"clocking", kEndclocking},
    {"covergroup", kEndgroup},
    {"specify", kEndspecify},
    {"primitive", kEndprimitive},
}};

bool lists(const Rule& rule, std::string_view closer) {
  return std::find(rule.closers.begin(), rule.closers.end(), closer) != rule.closers.end();
}

bool is(const Token& token, TokenKind kind, std::string_view text) {
  return token.kind == kind && token.text == text;
}

const Token* before(std::span<const Token> tokens, std::size_t index) {
  return index > 0 ? &tokens[index - 1] : nullptr;
}

// Null past the end, so callers can look ahead from the last token without a bounds check of their
// own.
const Token* after(std::span<const Token> tokens, std::size_t index, std::size_t distance = 1) {
  return index + distance < tokens.size() ? &tokens[index + distance] : nullptr;
}

bool prev_is(std::span<const Token> tokens, std::size_t index, TokenKind kind, std::string_view text) {
  const Token* t = before(tokens, index);
  return t != nullptr && is(*t, kind, text);
}

bool next_is_ident(std::span<const Token> tokens, std::size_t index) {
  const Token* t = after(tokens, index);
  return t != nullptr && t->kind == TokenKind::Ident;
}

// Words after which an opener only declares or names something, as in `extern function void f();`,
// where no `endfunction` follows.
bool is_suppressor(std::string_view word) {
  return word == "pure" || word == "typedef" || word == "extern" || word == "import" || word == "export";
}

struct Frame {
  std::size_t rule;
  TextRange open;
  std::uint32_t depth;
};

// The walk of `analyze`: open frames, per-rule counts and the current depth.
class Matcher {
 public:
  void open(std::size_t rule, const Token& token) {
    // The depth is stored before it is raised, so an outermost `begin` gets 0 and a `begin`
    // directly inside it gets 1.
    stack_.push_back({rule, {token.start, token.end}, depth_});
    ++counts_[rule];
    if (rule == kBegin || rule == kFork) ++depth_;
  }

  void close(std::string_view closer, const Token& token) {
    const TextRange range{token.start, token.end};
    // A closer that no open frame accepts leaves the stack alone: a stray `join` inside an open
    // `module` does not end the module. The check also guarantees that the search below stops
    // before it runs off the bottom of the stack.
    if (!any_open_lists(closer)) {
      result_.stray.push_back({closer, first_opener_of(closer), range});
      return;
    }
    // One past the frame that matches. With `module`, `begin`, `fork` open and `end` arriving, it
    // goes from 3 to 2: `fork` is left unclosed, `begin` is paired, and `module` alone stays open.
    std::size_t found = stack_.size();
    while (!lists(kRules[stack_[found - 1].rule], closer)) --found;
    for (std::size_t i = found; i < stack_.size(); ++i) leave_unclosed(stack_[i]);
    // Copied, because the resize destroys the frame in the stack.
    const Frame frame = stack_[found - 1];
    stack_.resize(found - 1);
    pop(frame);
    result_.pairs.push_back({kRules[frame.rule].opener, frame.open, range, frame.depth});
  }

  ScopeAnalysis finish() && {
    for (const Frame& frame : stack_) leave_unclosed(frame);
    // Pairs are recorded as they close, inner before outer: `begin begin end end` yields the pair
    // of depth 1 first, and sorting by opener puts the outer one in front.
    const auto by_open = [](const Pair& a, const Pair& b) { return a.open.start < b.open.start; };
    const auto by_range = [](const Unmatched& a, const Unmatched& b) {
      return a.range.start < b.range.start;
    };
    std::stable_sort(result_.pairs.begin(), result_.pairs.end(), by_open);
    std::stable_sort(result_.unclosed.begin(), result_.unclosed.end(), by_range);
    std::stable_sort(result_.stray.begin(), result_.stray.end(), by_range);
    return std::move(result_);
  }

 private:
  bool any_open_lists(std::string_view closer) const {
    // The counts per rule make this a scan of the fixed table, however deep the stack is. Several
    // rules may share a closer, as `case` and `casez` do with `endcase`, so one open rule among
    // them is enough.
    for (std::size_t r = 0; r < kRuleCount; ++r) {
      if (counts_[r] > 0 && lists(kRules[r], closer)) return true;
    }
    return false;
  }

  static std::string_view first_opener_of(std::string_view closer) {
    // Table order decides between rules that share a closer: a stray `endcase` names `case`.
    for (const Rule& rule : kRules) {
      if (lists(rule, closer)) return rule.opener;
    }
    return {};
  }

  void pop(const Frame& frame) {
    // Must run once for each frame that leaves the stack, paired or not, or the counts would claim
    // a scope that is no longer open. The counters are unsigned, hence the guards against going
    // below zero.
    if (counts_[frame.rule] > 0) --counts_[frame.rule];
    if ((frame.rule == kBegin || frame.rule == kFork) && depth_ > 0) --depth_;
  }

  // Frames are discarded bottom to top, so callers pass them in stack order.
  void leave_unclosed(const Frame& frame) {
    pop(frame);
    const Rule& rule = kRules[frame.rule];
    result_.unclosed.push_back({rule.opener, rule.closers.front(), frame.open});
  }

  std::vector<Frame> stack_;
  std::array<std::uint32_t, kRuleCount> counts_{};
  std::uint32_t depth_ = 0;
  ScopeAnalysis result_;
};

}  // namespace

std::span<const Rule> rules() { return kRules; }

std::optional<RuleRef> opener_rule(std::string_view word) {
  for (std::size_t r = 0; r < kRuleCount; ++r) {
    if (kRules[r].opener == word) return RuleRef{r, &kRules[r]};
  }
  return std::nullopt;
}

std::optional<std::string_view> closer_keyword(std::string_view word) {
  for (const Rule& rule : kRules) {
    for (std::string_view closer : rule.closers) {
      // Returns the table's string and not `word`, so results that keep it do not depend on the
      // life of the analysed text.
      if (closer == word) return closer;
    }
  }
  return std::nullopt;
}

bool opens_a_scope(std::span<const Token> tokens, std::size_t index) {
  const std::string_view word = tokens[index].text;
  if (word == "fork") {
    // `wait fork` and `disable fork` are complete statements with no `join`.
    return !prev_is(tokens, index, TokenKind::Keyword, "wait") &&
           !prev_is(tokens, index, TokenKind::Keyword, "disable");
  }
  // `property p;` declares a scope, while `assert property (...)` has a parenthesis next and no
  // `endproperty`.
  if (word == "property" || word == "sequence") return next_is_ident(tokens, index);
  if (word == "function") return !prev_is(tokens, index, TokenKind::Keyword, "with");
  if (word == "clocking") {
    const Token* second = after(tokens, index, 2);
    // `clocking cb;` refers to an existing block; a declaration has its clocking event between the
    // name and the semicolon.
    return !(next_is_ident(tokens, index) && second != nullptr && is(*second, TokenKind::Symbol, ";"));
  }
  if (word == "interface") {
    const Token* next = after(tokens, index);
    // In `virtual interface` and in port lists the word is part of a type. In `interface class` it
    // is the following `class` that opens the scope, closed by `endclass`.
    return !prev_is(tokens, index, TokenKind::Keyword, "virtual") &&
           !(next != nullptr && is(*next, TokenKind::Keyword, "class")) &&
           !prev_is(tokens, index, TokenKind::Symbol, "(") && !prev_is(tokens, index, TokenKind::Symbol, ",");
  }
  return true;
}

std::optional<std::span<const std::string_view>> opens_scope_at(std::span<const Token> tokens,
                                                                std::size_t index) {
  // Must come first, since the lookups below index `tokens` unchecked.
  if (index >= tokens.size()) return std::nullopt;
  const std::optional<RuleRef> rule = opener_rule(tokens[index].text);
  if (!rule || !opens_a_scope(tokens, index)) return std::nullopt;
  return rule->rule->closers;
}

ScopeAnalysis analyze(std::span<const Token> tokens) {
  Matcher matcher;
  bool suppressed = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind != TokenKind::Keyword) {
      // Suppression lasts from the introducing word to the next semicolon, so it covers a whole
      // prototype, including any words between `extern` and `function`.
      if (is(token, TokenKind::Symbol, ";")) suppressed = false;
    } else if (is_suppressor(token.text)) {
      suppressed = true;
    } else if (const std::optional<RuleRef> rule = opener_rule(token.text)) {
      if (!suppressed && opens_a_scope(tokens, i)) matcher.open(rule->number, token);
    } else if (const std::optional<std::string_view> closer = closer_keyword(token.text)) {
      // Closers are matched even while openers are suppressed.
      matcher.close(*closer, token);
    }
  }
  return std::move(matcher).finish();
}

namespace {

std::string_view article(std::string_view word) {
  // Gives "an `endmodule`" but "a `join`".
  const bool vowel = !word.empty() && std::string_view("aeiou").find(word.front()) != std::string_view::npos;
  return vowel ? "an" : "a";
}

PairingFinding unclosed_finding(const Unmatched& u) {
  return {fmt::format("`{}` has no matching `{}` \u2014 is {} `{}` missing?", u.keyword, u.partner,
                      article(u.partner), u.partner),
          u.range};
}

PairingFinding stray_finding(const Unmatched& u) {
  return {fmt::format("`{}` has no matching `{}`", u.keyword, u.partner), u.range};
}

}  // namespace

std::vector<PairingFinding> missing_end_diagnostics(const ScopeAnalysis& analysis) {
  // Both lists are sorted by start, so a merge that prefers the unclosed list
  // on equal starts is the stable sort of the two, and only the kept findings
  // get a message.
  std::vector<PairingFinding> out;
  const std::vector<Unmatched>& unclosed = analysis.unclosed;
  const std::vector<Unmatched>& stray = analysis.stray;
  std::size_t u = 0;
  std::size_t s = 0;
  while (out.size() < kMaxPairingFindings && (u < unclosed.size() || s < stray.size())) {
    // Once the stray list is used up, the loop condition guarantees an unclosed entry, so the
    // index is valid. With unclosed starts 10 and 40 and stray starts 10 and 25, the order is
    // unclosed 10, stray 10, stray 25, unclosed 40.
    const bool take_unclosed =
        s == stray.size() || (u < unclosed.size() && unclosed[u].range.start <= stray[s].range.start);
    out.push_back(take_unclosed ? unclosed_finding(unclosed[u++]) : stray_finding(stray[s++]));
  }
  return out;
}

}  // namespace vlog_parser::pairs
