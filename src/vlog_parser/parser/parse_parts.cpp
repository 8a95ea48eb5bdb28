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

#include "vlog_parser/parser/internal/parser.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_parser::parser {

namespace {

// Fewer tokens than this to a part, and handing parts out costs more than it saves.
constexpr std::size_t kMinPartTokens = 16u << 10;
// Parts per thread, so that one slow part does not hold the rest up.
constexpr std::size_t kPartsPerThread = 2;
constexpr std::size_t kToEnd = static_cast<std::size_t>(-1);

bool is_unit_end(const Token& t) {
  if (t.kind != TokenKind::Keyword) return false;
  for (std::string_view w : {"endmodule", "endinterface", "endprogram", "endpackage", "endprimitive"}) {
    if (token::same_bytes(t.text, w)) return true;
  }
  return false;
}

// The token after the end of a design unit and its label, if any: most
// likely where a top-level item starts.
bool is_cut(std::span<const Token> tokens, std::size_t i) {
  if (tokens[i].kind == TokenKind::Symbol && tokens[i].text == ":") return false;  // the label follows
  if (i >= 1 && is_unit_end(tokens[i - 1])) return true;
  return i >= 3 && tokens[i - 1].kind == TokenKind::Ident && tokens[i - 2].kind == TokenKind::Symbol &&
         tokens[i - 2].text == ":" && is_unit_end(tokens[i - 3]);
}

// The token each part starts at: 0, then a cut at or after each share of the tokens.
std::vector<std::size_t> part_starts(std::span<const Token> tokens, std::size_t threads) {
  std::vector<std::size_t> starts{0};
  const std::size_t wanted = std::min(threads * kPartsPerThread, tokens.size() / kMinPartTokens);
  if (wanted < 2) return starts;
  const std::size_t share = tokens.size() / wanted;
  for (std::size_t i = share; i + 1 < tokens.size() && starts.size() < wanted; ++i) {
    if (i < starts.back() + share || !is_cut(tokens, i)) continue;
    starts.push_back(i);
  }
  return starts;
}

// One part's parse: its parser stays, so that it can go on past its end.
struct Part {
  std::unique_ptr<ast::Arena> arena = std::make_unique<ast::Arena>();
  Parser parser;
  ast::ListBuilder<ast::Item> items;
  bool failed = false;

  Part(const lexer::TokenList& tokens, std::string_view text, std::size_t start)
      : parser(tokens, text, *arena, true), items(*arena) {
    parser.start_at(start);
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
  const std::vector<std::size_t> starts =
      pool != nullptr ? part_starts(tokens.tokens(), pool->workers() + 1) : std::vector<std::size_t>{0};
  if (starts.size() < 2) return parse_tolerant(tokens, std::move(text));

  std::vector<std::unique_ptr<Part>> parts(starts.size());
  pool->for_each(starts.size(), [&](std::size_t k) {
    parts[k] = std::make_unique<Part>(tokens, *text, starts[k]);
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
  file.text = std::move(text);
  return {std::move(file), std::move(diagnostics)};
}

}  // namespace vlog_parser::parser
