// Selection ranges that grow through tokens, syntax and keyword blocks.

#include "tarvek_server/features/selection_ranges.h"

#include <algorithm>

#include "support/overloaded.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/span_holds.h"
#include "vlog_parser/tree/chain.h"

namespace tarvek_server::selection {

namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::span::TextRange;
using Ranges = std::vector<TextRange>;
// Both ends count: a cursor just after a construct still selects it.
using vlog_parser::span::touches;

// Declared ahead because `case_items` and `statement` call each other.
void statement(const ast::Stmt* stmt, std::uint32_t w, Ranges& out);

void case_items(ast::List<ast::CaseItem> items, std::uint32_t w, Ranges& out) {
  for (const ast::CaseItem& item : items) {
    if (!touches(item.range, w)) continue;
    out.push_back(item.range);
    statement(item.body, w, out);
  }
}

// Adds `stmt` and whatever inside it touches `w`, outermost first. A null `stmt` adds nothing, so
// callers pass optional bodies and branches unchecked.
void statement(const ast::Stmt* stmt, std::uint32_t w, Ranges& out) {
  // Chains of else and loop bodies are followed in the loop, not by recursion.
  while (stmt != nullptr && touches(stmt->range, w)) {
    out.push_back(stmt->range);
    // Stays null for kinds with no single statement to follow, which ends the loop after this
    // pass.
    const ast::Stmt* next = nullptr;
    // Siblings are all tried, without stopping at the first match: when one statement ends exactly
    // where the next starts, both touch `w` and both are added. `nested` later settles which one
    // stays.
    const auto each = [&](ast::List<ast::Stmt> stmts) {
      for (const ast::Stmt& s : stmts) statement(&s, w, out);
    };
    ast::visit(support::overloaded{
                   [&](const ast::stmt::Block& s) { each(s.stmts); },
                   [&](const ast::stmt::Fork& s) { each(s.stmts); },
                   [&](const ast::stmt::If& s) {
                     // Only the then branch costs a stack frame. The else branch becomes the next
                     // pass, so a long else-if ladder does not deepen the stack.
                     statement(s.then_stmt, w, out);
                     next = s.else_stmt;
                   },
                   [&](const ast::stmt::Case& s) { case_items(s.items, w, out); },
                   [&](const ast::stmt::RandCase& s) { case_items(s.items, w, out); },
                   [&](const ast::stmt::For& s) { next = s.body; },
                   [&](const ast::stmt::While& s) { next = s.body; },
                   [&](const ast::stmt::DoWhile& s) { next = s.body; },
                   [&](const ast::stmt::Repeat& s) { next = s.body; },
                   [&](const ast::stmt::Forever& s) { next = s.body; },
                   [&](const ast::stmt::Foreach& s) { next = s.body; },
                   [&](const ast::stmt::Labeled& s) { next = s.stmt; },
                   [&](const ast::stmt::Timed& s) { next = s.stmt; },
                   [&](const ast::stmt::Wait& s) { next = s.stmt; },
                   [&](const ast::stmt::ImmediateAssertion& s) {
                     statement(s.pass, w, out);
                     next = s.fail;
                   },
                   [](const auto&) {},
               },
               stmt->kind);
    stmt = next;
  }
}

// Declared ahead because `block` and `item` reach nested items through it while it calls `item`.
void items(ast::List<ast::Item> list, std::uint32_t w, Ranges& out);

// A generate block that holds w is added and its items walked.
bool block(const ast::GenBlock& b, std::uint32_t w, Ranges& out) {
  if (!touches(b.range, w)) return false;
  out.push_back(b.range);
  items(b.items, w, out);
  return true;
}

void gen_if(const ast::GenIf& g, std::uint32_t w, Ranges& out) {
  ast::for_each_branch(g, [&](const ast::GenBlock& b) { block(b, w, out); });
}

// Adds the item without testing it, so the caller must have checked that its range touches `w`.
// Kinds not listed below add just their own range.
void item(const ast::Item& it, std::uint32_t w, Ranges& out) {
  out.push_back(it.range);
  const auto body = [&](ast::List<ast::Stmt> stmts) {
    for (const ast::Stmt& s : stmts) statement(&s, w, out);
  };
  ast::visit(support::overloaded{
                 [&](const ast::item::Module& m) { items(m.items, w, out); },
                 [&](const ast::item::Package& p) { items(p.items, w, out); },
                 [&](const ast::item::Class& c) { items(c.items, w, out); },
                 [&](const ast::item::Generate& g) { items(g.items, w, out); },
                 [&](const ast::item::Always& a) { statement(a.stmt, w, out); },
                 [&](const ast::item::Initial& a) { statement(a.stmt, w, out); },
                 [&](const ast::item::Final& a) { statement(a.stmt, w, out); },
                 [&](const ast::item::Function& f) { body(f.sub.body); },
                 [&](const ast::item::Task& t) { body(t.sub.body); },
                 [&](const ast::item::GenIf& g) { gen_if(g.gen_if, w, out); },
                 [&](const ast::item::GenFor& g) { block(g.body, w, out); },
                 [&](const ast::item::GenCase& g) {
                   for (const ast::GenCaseItem& c : g.items) {
                     if (!touches(c.range, w)) continue;
                     // The case item is a step of its own around its block: with `w` on the label,
                     // outside the body, the item is added and the block is not.
                     out.push_back(c.range);
                     block(c.body, w, out);
                   }
                 },
                 [](const auto&) {},
             },
             it.kind);
}

void items(ast::List<ast::Item> list, std::uint32_t w, Ranges& out) {
  for (const ast::Item& it : list) {
    if (touches(it.range, w)) item(it, w, out);
  }
}

// The first token holding w; tokens do not overlap, so their ends ascend.
void token(std::span<const vlog_parser::token::Token> tokens, std::uint32_t w, Ranges& out) {
  // Skips the tokens that end before `w`. With tokens 0-3 and 3-4 and `w` at 3, the first one is
  // chosen, since its end is not below 3. With tokens 0-3 and 5-8 and `w` at 4, the search lands
  // on 5-8, which starts too late, so nothing is added.
  const auto it = std::partition_point(tokens.begin(), tokens.end(),
                                       [w](const vlog_parser::token::Token& t) { return t.end < w; });
  if (it != tokens.end() && it->start <= w) out.push_back({it->start, it->end});
}

// Smallest first; a range is kept when it holds the last kept one and is
// strictly longer.
Ranges nested(Ranges candidates) {
  // Empty ranges would select nothing. This also drops the 0-0 of an empty text, which `chain`
  // puts back.
  std::erase_if(candidates, [](TextRange r) { return r.start >= r.end; });
  // Of two ranges with the same length, the one further left comes first and so wins. Statements
  // 4-9 and 9-14 both touch offset 9: 4-9 is kept, 9-14 is dropped for not holding it, and a block
  // 0-20 around them follows.
  std::sort(candidates.begin(), candidates.end(), [](TextRange a, TextRange b) {
    const std::uint32_t la = a.end - a.start;
    const std::uint32_t lb = b.end - b.start;
    return la != lb ? la < lb : a.start < b.start;
  });
  Ranges kept;
  for (const TextRange r : candidates) {
    // The smallest candidate is taken unconditionally, and the later ones must grow from it. The
    // strict length test removes duplicates, such as a block found both as a statement and as a
    // keyword pair.
    if (kept.empty() || (r.start <= kept.back().start && r.end >= kept.back().end &&
                         r.end - r.start > kept.back().end - kept.back().start)) {
      kept.push_back(r);
    }
  }
  return kept;
}

}  // namespace

// The sources below may add candidates in any order, overlapping or repeated, because `nested`
// alone makes them a chain.
std::vector<TextRange> chain(const state::Document& document,
                             const std::vector<vlog_parser::pairs::Pair>& pairs, std::uint32_t offset) {
  Ranges candidates;
  token(document.tokens.tokens(), offset, candidates);
  items(document.file.items, offset, candidates);
  // Pairs of every opener count here, not just begin and fork. They come from the tokens, so they
  // can add steps where the syntax tree has none.
  for (const vlog_parser::pairs::Pair& p : pairs) {
    // Runs from the start of the opening keyword to the end of the closing one, so both keywords
    // are part of the selection.
    const TextRange r{p.open.start, p.close.end};
    if (touches(r, offset)) candidates.push_back(r);
  }
  const auto size = static_cast<std::uint32_t>(document.text->size());
  // Holds every other candidate, so it ends the chain of any text that is not empty.
  candidates.push_back({0, size});
  Ranges kept = nested(std::move(candidates));
  // Reached only for an empty text, whose single candidate was removed as empty.
  if (kept.empty()) kept.push_back({0, size});
  return kept;
}

}  // namespace tarvek_server::selection

namespace tarvek_server::server {

Outcome handle_selection_range(const state::Workspace& workspace, const params::SelectionRangeParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Positions positions = d->positions();
  const std::vector<vlog_parser::pairs::Pair>& pairs = d->scope_pairs().pairs;
  // Holds one chain for each requested position, in the order of the request.
  json::Json out = json::Json::array();
  for (const convert::Position& position : p.positions) {
    auto chain = selection::chain(*d, pairs, positions.offset(position));
    // Keyword pairs of a text that does not parse can nest without bound, and
    // every level nests the answer two JSON levels deeper: past the innermost
    // levels, only the whole text is kept as the outermost step.
    if (chain.size() > selection::kMaxSteps) {
      // The whole text must be copied inward before the resize cuts it off. Of 203 ranges, index
      // 199 is overwritten with the one at 202, then 200 remain: the 199 innermost and the whole
      // text.
      chain[selection::kMaxSteps - 1] = chain.back();
      chain.resize(selection::kMaxSteps);
    }
    // Built from the outside in: each range's parent is the one after it.
    json::Json node;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      json::Json next(json::Json::value_t::object);
      next["range"] =
          protocol::to_json(convert::Range{positions.position(it->start), positions.position(it->end)});
      // The first pass handles the outermost range, when `node` is still null, so that range gets
      // no parent. Each later pass moves the chain built so far into the new node.
      if (!node.is_null()) next["parent"] = std::move(node);
      node = std::move(next);
    }
    // `node` is now the innermost range. It is never null here, because `chain` returns at least
    // one range.
    out.push_back(std::move(node));
  }
  return out;
}

}  // namespace tarvek_server::server
