// The tolerant parse of a large file in parts on a pool. Between two
// top-level items the parser carries nothing over but its cursor, except
// for comments it has not yet placed and open conditional regions: a part
// parsed from a cut is therefore what the whole parse makes of those tokens
// whenever the whole parse arrives at that cut with nothing carried over.
// Each part's parse stops at the next cut; joining checks that condition at
// every cut and, where it fails, runs the parse before the cut on through
// the next part instead of taking that part.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/parser.h"
#include "vlog_parser/parser/internal/part_starts.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_parser::parser {

namespace {

constexpr std::size_t kToEnd = static_cast<std::size_t>(-1);

// Symbol tests by their bytes: they run for every token of a large file.
bool is_symbol_char(const Token& t, char c) {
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

// Where items of the bodies of design units of two shares or more likely
// start, roughly `share` tokens apart: tokens at the unit's own level (outside brackets and
// nestings) that follow the end of an item and may begin one. A token taken
// wrongly costs only the time of reading its part: the part is used only
// where the parse of the body arrives at its start.
std::vector<std::size_t> body_starts(std::span<const Token> tokens, std::size_t share) {
  std::vector<std::size_t> starts;
  bool in_unit = false;
  std::int64_t nesting = 0, brackets = 0;
  std::size_t next = share;
  std::uint8_t before = token::kNotKeyword;  // the keyword number of the token before
  std::size_t unit_start = 0, unit_cuts = 0;
  for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const std::uint8_t word =
        t.kind == TokenKind::Keyword ? token::keyword_number(t.text) : token::kNotKeyword;
    const bool item_ended =
        before != token::kNotKeyword ? kClosers.contains_number(before) : is_symbol_char(tokens[i - 1], ';');
    before = word;
    if (!in_unit) {
      in_unit = kUnitStarts.contains_number(word) && !Parser::is_kw(tokens[i - 1], "virtual");
      nesting = brackets = 0;
      unit_start = i;
      unit_cuts = starts.size();
      continue;
    }
    if (word == token::kNotKeyword) {
      brackets = std::max<std::int64_t>(0, brackets + bracket_change(t));
      if (nesting == 0 && brackets == 0 && i >= next && item_ended && t.kind == TokenKind::Ident) {
        starts.push_back(i);
        next = i + share;
      }
      continue;
    }
    if (nesting == 0 && brackets == 0) {
      if (kUnitEnds.contains_number(word)) {
        // The parts of a unit smaller than that are the parts of the file's.
        if (i - unit_start < 2 * share) starts.resize(unit_cuts);
        in_unit = false;
        continue;
      }
      if (i >= next && item_ended && !kClosers.contains_number(word) && !Parser::is_kw(t, "else")) {
        starts.push_back(i);
        next = i + share;
      }
    }
    if (brackets == 0 && opens_nesting(tokens, i)) ++nesting;
    if (brackets == 0 && nesting > 0 && kClosers.contains_number(word)) --nesting;
  }
  return starts;
}

// The parts of the bodies of large design units, read side by side on `pool`.
std::vector<BodyPart> read_body_parts(const lexer::TokenList& tokens, std::string_view text,
                                      support::WorkerPool& pool,
                                      std::vector<std::unique_ptr<ast::Arena>>& arenas) {
  const std::size_t wanted = std::min((pool.workers() + 1) * kPartsPerThread, tokens.size() / kMinPartTokens);
  if (wanted < 2) return {};
  const std::vector<std::size_t> starts = body_starts(tokens.tokens(), tokens.size() / wanted);
  std::vector<BodyPart> parts(starts.size());
  arenas.resize(starts.size());
  pool.for_each(starts.size(), [&](std::size_t k) {
    arenas[k] = std::make_unique<ast::Arena>();
    Parser parser(tokens, text, *arenas[k], true);
    parts[k].start = starts[k];
    parser.read_body_part(parts[k], k + 1 < starts.size() ? starts[k + 1] : kToEnd);
  });
  return parts;
}

// One part's parse: its parser stays, so that it can go on past its end.
struct Part {
  std::unique_ptr<ast::Arena> arena = std::make_unique<ast::Arena>();
  Parser parser;
  ast::ListBuilder<ast::Item> items;
  bool failed = false;

  Part(const lexer::TokenList& tokens, std::string_view text, std::size_t start,
       std::span<const BodyPart> body_parts)
      : parser(tokens, text, *arena, true), items(*arena) {
    parser.start_at(start);
    parser.use_body_parts(body_parts);
  }

  // Reads on to `stop` unless the parse already failed as a whole (the
  // nesting limit): the file is then parsed in one piece, which fails the same way.
  void read_to(std::size_t stop) {
    if (failed) return;
    try {
      parser.parse_items(items, stop);
    } catch (Parser::Failure&) {
      failed = true;
    }
  }
};

}  // namespace

TolerantParse parse_tolerant(const lexer::TokenList& tokens, std::shared_ptr<const std::string> text,
                             support::WorkerPool* pool) {
  if (pool == nullptr) return parse_tolerant(tokens, std::move(text));
  std::vector<std::unique_ptr<ast::Arena>> body_arenas;
  const std::vector<BodyPart> body_parts = read_body_parts(tokens, *text, *pool, body_arenas);
  const std::vector<std::size_t> starts = part_starts(tokens.tokens(), pool->workers() + 1, pool);
  if (starts.size() < 2 && body_parts.empty()) return parse_tolerant(tokens, std::move(text));

  std::vector<std::unique_ptr<Part>> parts(starts.size());
  pool->for_each(starts.size(), [&](std::size_t k) {
    parts[k] = std::make_unique<Part>(tokens, *text, starts[k], body_parts);
    parts[k]->read_to(k + 1 < starts.size() ? starts[k + 1] : kToEnd);
  });

  // The parts kept, in order; the last one read to the end.
  std::vector<Part*> kept{parts[0].get()};
  for (std::size_t k = 1; k < starts.size(); ++k) {
    Part& before = *kept.back();
    if (!before.failed && before.parser.pos() == starts[k] && before.parser.at_clean_cut()) {
      kept.push_back(parts[k].get());
    } else {
      before.read_to(k + 1 < starts.size() ? starts[k + 1] : kToEnd);
    }
  }
  if (std::any_of(kept.begin(), kept.end(), [](const Part* part) { return part->failed; })) {
    return parse_tolerant(tokens, std::move(text));
  }
  Part& last = *kept.back();

  ast::SourceFile file;
  file.arena = std::move(kept.front()->arena);
  ast::ListBuilder<ast::Item> items(*file.arena);
  std::vector<ParseDiagnostic> diagnostics;
  for (Part* part : kept) {
    for (std::uint32_t i = 0; i < part->items.size(); ++i) items.push_back(part->items[i]);
    auto& found = part->parser.diagnostics();
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(found.begin()),
                       std::make_move_iterator(found.end()));
  }
  file.comments = last.parser.take_dangling();
  file.range = {0, last.parser.cur().end};
  file.items = items.finish();
  for (Part* part : kept) {
    if (part->arena) file.arena->adopt(std::move(*part->arena));
  }
  // The parts taken are not told apart from those left: all are kept.
  for (auto& arena : body_arenas) file.arena->adopt(std::move(*arena));
  file.text = std::move(text);
  return {std::move(file), std::move(diagnostics)};
}

}  // namespace vlog_parser::parser
