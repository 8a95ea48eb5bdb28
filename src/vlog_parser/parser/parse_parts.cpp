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

#include "vlog_parser/parser/internal/body_starts.h"
#include "vlog_parser/parser/internal/parser.h"
#include "vlog_parser/parser/internal/part_starts.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_parser::parser {

namespace {

constexpr std::size_t kToEnd = static_cast<std::size_t>(-1);

// The parts of the bodies of large design units, read side by side on `pool`.
std::vector<BodyPart> read_body_parts(const lexer::TokenList& tokens, std::string_view text,
                                      support::WorkerPool& pool,
                                      std::vector<std::unique_ptr<ast::Arena>>& arenas) {
  const std::size_t wanted = std::min((pool.workers() + 1) * kPartsPerThread, tokens.size() / kMinPartTokens);
  if (wanted < 2) return {};
  const std::vector<std::size_t> starts = body_starts(tokens.tokens(), tokens.size() / wanted, &pool);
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
