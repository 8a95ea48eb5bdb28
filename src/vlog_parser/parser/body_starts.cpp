// The scan for the starts of a large body's parts. Its state at a token (in
// a unit or not, the depth of nestings and of brackets) depends on every
// token before, so the runs of tokens scanned side by side each start from
// a guess: inside a unit, at its own level. Joining the runs in order, a run
// whose guess differs from the state the run before ends in is scanned again
// from that state, until the state agrees with the one the guessed scan had
// at the same token: from there both scans see the same, and the guessed
// scan's findings are taken. The nestings and brackets closed below zero
// count as zero, so a scan that starts too shallow agrees from where the
// nestings it started in are closed: the guessed scan notes where that is
// for every depth, and a run that starts inside nestings but outside
// brackets is not scanned again at all.

#include "vlog_parser/parser/internal/body_starts.h"

#include <algorithm>
#include <cstdint>

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

namespace {

using token::Token;
using token::TokenKind;

// Symbol tests by their bytes: they run for every token of a large file.
bool is_one_symbol(const Token& t, char c) {
  return t.kind == TokenKind::Symbol && t.text.size() == 1 && t.text[0] == c;
}

// Keywords that open and close a nesting inside a design unit's body, where
// no item of the body starts.
constexpr token::KeywordSet kOpeners = {"begin",    "fork",        "case",     "casex",     "casez",
                                        "randcase", "function",    "task",     "class",     "covergroup",
                                        "property", "sequence",    "clocking", "specify",   "generate",
                                        "module",   "macromodule", "program",  "primitive", "interface"};
constexpr token::KeywordSet kClosers = {
    "end",        "join",        "join_any",  "join_none",   "endcase",      "endfunction",
    "endtask",    "endclass",    "endgroup",  "endproperty", "endsequence",  "endclocking",
    "endspecify", "endgenerate", "endmodule", "endprogram",  "endprimitive", "endinterface"};
constexpr token::KeywordSet kUnitStarts = {"module", "macromodule", "interface", "package"};
constexpr token::KeywordSet kUnitEnds = {"endmodule", "endinterface", "endpackage"};
// Words right before an opener that make it no opener: `wait fork`,
// `disable fork`, `typedef class`, an assertion's `property` or `sequence`.
constexpr token::KeywordSet kNotOpening = {"wait", "disable", "typedef", "assert", "assume", "cover"};
// Words up to three tokens before an opener that make it a prototype.
constexpr token::KeywordSet kPrototype = {"extern", "pure"};

// Tokens to a run at least, and runs per thread, so that one run whose
// guess fails does not leave the others waiting.
constexpr std::size_t kMinRunTokens = 8u << 10;
constexpr std::size_t kRunsPerThread = 4;
// Tokens between the states a guessed scan keeps for comparison.
constexpr std::size_t kCheckEvery = 256;

int bracket_change(const Token& t) {
  if (t.kind != TokenKind::Symbol || t.text.empty() || t.text.size() > 2) return 0;
  if (t.text.size() == 2) return t.text[0] == '\'' && t.text[1] == '{' ? 1 : 0;
  switch (t.text[0]) {
    case '(':
    case '[':
    case '{':
      return 1;
    case ')':
    case ']':
    case '}':
      return -1;
    default:
      return 0;
  }
}

bool opens_nesting(std::span<const Token> tokens, std::size_t i) {
  if (!kOpeners.contains(tokens[i])) return false;
  if (i == 0) return true;
  const Token& before = tokens[i - 1];
  if (kNotOpening.contains(before)) return false;
  if (Parser::is_kw(before, "virtual") && Parser::is_kw(tokens[i], "interface")) return false;
  // A prototype, or a DPI import or export (`import "DPI-C" context function`).
  for (std::size_t k = 1; k <= 3 && k <= i; ++k) {
    if (kPrototype.contains(tokens[i - k]) || (k <= 2 && tokens[i - k].kind == TokenKind::StringLit))
      return false;
  }
  return true;
}

// Where the scan stands before a token. Outside a unit both depths are 0.
struct ScanState {
  bool in_unit = false;
  std::int64_t nesting = 0;
  std::int64_t brackets = 0;
  bool operator==(const ScanState&) const = default;
};

// What the scan finds, in token order: the spacing of the starts and the
// dropping of those in small units are applied when the runs are joined.
struct Mark {
  enum class Kind : std::uint8_t { ItemStart, UnitStart, UnitEnd };
  std::size_t at = 0;
  Kind kind = Kind::ItemStart;
};

// A run's scan: the state before `from` it started from, the states before
// every kCheckEvery-th token after `from`, the state after its last token.
struct Run {
  std::size_t from = 0;
  std::size_t to = 0;
  ScanState entry;
  ScanState exit;
  std::vector<ScanState> checks;
  std::vector<Mark> marks;
  // Scanned from a unit's own level: the closers, at that level, of the
  // nestings it would have started in had it started 1, 2, ... deep.
  std::vector<std::size_t> depth_closes;
};

// Scans [run.from, run.to) from run.entry, keeping checks when asked. With
// `guessed` (the same run scanned from another state), stops at the first
// check that agrees with it and takes the guessed scan's marks from there on.
void scan(std::span<const Token> tokens, Run& run, bool keep_checks, const Run* guessed) {
  ScanState s = run.entry;
  bool closes_depths = keep_checks && s == ScanState{true, 0, 0};
  // The keyword number of the token before; the first token of the file counts as none.
  std::uint8_t before = token::kNotKeyword;
  if (run.from > 1 && tokens[run.from - 1].kind == TokenKind::Keyword)
    before = token::keyword_number(tokens[run.from - 1].text);
  for (std::size_t i = run.from; i < run.to; ++i) {
    if (i != run.from && (i - run.from) % kCheckEvery == 0) {
      const std::size_t check = (i - run.from) / kCheckEvery - 1;
      if (keep_checks) run.checks.push_back(s);
      if (guessed != nullptr && guessed->checks[check] == s) {
        for (const Mark& m : guessed->marks) {
          if (m.at >= i) run.marks.push_back(m);
        }
        run.exit = guessed->exit;
        return;
      }
    }
    const Token& t = tokens[i];
    const std::uint8_t word =
        t.kind == TokenKind::Keyword ? token::keyword_number(t.text) : token::kNotKeyword;
    const bool item_ended =
        before != token::kNotKeyword ? kClosers.contains_number(before) : is_one_symbol(tokens[i - 1], ';');
    before = word;
    if (!s.in_unit) {
      s.in_unit = kUnitStarts.contains_number(word) && !Parser::is_kw(tokens[i - 1], "virtual");
      if (s.in_unit) run.marks.push_back({i, Mark::Kind::UnitStart});
      continue;
    }
    if (word == token::kNotKeyword) {
      s.brackets = std::max<std::int64_t>(0, s.brackets + bracket_change(t));
      if (s.nesting == 0 && s.brackets == 0 && item_ended && t.kind == TokenKind::Ident)
        run.marks.push_back({i, Mark::Kind::ItemStart});
      continue;
    }
    if (s.nesting == 0 && s.brackets == 0) {
      // Started deeper, this closer would close a nesting and leave the unit's own level as here;
      // but at a unit's end this scan leaves the unit, where the deeper one would not.
      if (closes_depths && kClosers.contains_number(word)) {
        closes_depths = !kUnitEnds.contains_number(word);
        if (closes_depths) run.depth_closes.push_back(i);
      }
      if (kUnitEnds.contains_number(word)) {
        run.marks.push_back({i, Mark::Kind::UnitEnd});
        s.in_unit = false;
        continue;
      }
      if (item_ended && !kClosers.contains_number(word) && !Parser::is_kw(t, "else"))
        run.marks.push_back({i, Mark::Kind::ItemStart});
    }
    if (s.brackets == 0 && opens_nesting(tokens, i)) ++s.nesting;
    if (s.brackets == 0 && s.nesting > 0 && kClosers.contains_number(word)) --s.nesting;
  }
  run.exit = s;
}

// The first token at or after `at` that follows a `;`, or `last`: a run
// starting there most likely starts outside brackets, where the guess holds
// or nestings close soon.
std::size_t after_semicolon(std::span<const Token> tokens, std::size_t at, std::size_t last) {
  while (at < last && !is_one_symbol(tokens[at - 1], ';')) ++at;
  return at;
}

}  // namespace

std::vector<std::size_t> body_starts(std::span<const Token> tokens, std::size_t share,
                                     support::WorkerPool* pool) {
  // The first token and the end of file are never scanned.
  const std::size_t first = 1, last = tokens.size() < 2 ? first : tokens.size() - 1;
  // Without a pool, one run: the scan in order.
  const std::size_t count = pool == nullptr
                                ? 1
                                : std::max<std::size_t>(1, std::min((pool->workers() + 1) * kRunsPerThread,
                                                                    (last - first) / kMinRunTokens));
  const std::size_t per_run = (last - first + count - 1) / count;
  std::vector<Run> runs(count);
  support::for_each(pool, count, [&](std::size_t k) {
    Run& run = runs[k];
    run.from = k == 0 ? first : after_semicolon(tokens, std::min(last, first + k * per_run), last);
    run.to = k + 1 == count ? last : after_semicolon(tokens, std::min(last, first + (k + 1) * per_run), last);
    // The first run starts outside any unit; the others guess they start at a unit's own level.
    run.entry = ScanState{k > 0, 0, 0};
    scan(tokens, run, k > 0, nullptr);
  });

  std::vector<std::size_t> starts;
  std::size_t next = share, unit_start = 0, unit_cuts = 0;
  ScanState state;
  for (std::size_t k = 0; k < count; ++k) {
    const Run* taken = &runs[k];
    Run again;
    const std::vector<std::size_t>& closes = runs[k].depth_closes;
    if (k > 0 && runs[k].entry != state && state.in_unit && state.brackets == 0 &&
        static_cast<std::size_t>(state.nesting) <= closes.size()) {
      // Inside nestings at the unit's level: nothing is found before they close.
      const std::size_t closed = closes[static_cast<std::size_t>(state.nesting) - 1];
      for (const Mark& m : runs[k].marks) {
        if (m.at > closed) again.marks.push_back(m);
      }
      again.exit = runs[k].exit;
      taken = &again;
    } else if (k > 0 && runs[k].entry != state) {
      again.from = runs[k].from;
      again.to = runs[k].to;
      again.entry = state;
      scan(tokens, again, false, &runs[k]);
      taken = &again;
    }
    for (const Mark& m : taken->marks) {
      switch (m.kind) {
        case Mark::Kind::ItemStart:
          if (m.at >= next) {
            starts.push_back(m.at);
            next = m.at + share;
          }
          break;
        case Mark::Kind::UnitStart:
          unit_start = m.at;
          unit_cuts = starts.size();
          break;
        case Mark::Kind::UnitEnd:
          // The parts of a unit smaller than that are the parts of the file's.
          if (m.at - unit_start < 2 * share) starts.resize(unit_cuts);
          break;
      }
    }
    state = taken->exit;
  }
  return starts;
}

}  // namespace vlog_parser::parser
