// Linked editing: a declaration's name and its end label edited together.

#include <optional>
#include <vector>

#include "support/overloaded.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/span_holds.h"
#include "vlog_parser/tree/chain.h"

namespace tarvek_server::linked {

namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::span::TextRange;

// Sent to the editor as the rule for what may be typed into the linked ranges. `word` applies the
// same rule to the present name, so the two must change together.
constexpr std::string_view kWordPattern = "^[A-Za-z_][A-Za-z0-9_$]*$";

// An opening name or label and the end label that repeats it.
struct Pair {
  // Ranges are offsets into the document text, end exclusive, and `add` lets no empty one through.
  TextRange open;
  TextRange close;
};
using Pairs = std::vector<Pair>;

// Callers can pass whatever the tree holds: a missing or empty range on either side, such as a
// module without an end label, simply yields no pair.
void add(std::optional<TextRange> open, std::optional<TextRange> close, Pairs& out) {
  if (!open || !close || open->start >= open->end || close->start >= close->end) return;
  out.push_back({*open, *close});
}

// Declared early because statements and statement lists call each other.
void stmt_pairs(const ast::Stmt* stmt, Pairs& out);

void stmts_pairs(ast::List<ast::Stmt> stmts, Pairs& out) {
  for (const ast::Stmt& s : stmts) stmt_pairs(&s, out);
}

void case_pairs(ast::List<ast::CaseItem> items, Pairs& out) {
  for (const ast::CaseItem& item : items) stmt_pairs(item.body, out);
}

// A label before `begin` or `fork` that the block's end label repeats, when
// the block has no label of its own.
void labeled_pair(const ast::stmt::Labeled& s, Pairs& out) {
  // A label may have no statement behind it, and the kind tests below would dereference null.
  if (s.stmt == nullptr) return;
  std::optional<TextRange> end;
  // For "a: begin ... end : a" the end label belongs to the block while the name belongs to the
  // statement around it. A block with its own label is left to `stmt_pairs`, which pairs that
  // label instead.
  if (const auto* b = ast::get_if<ast::stmt::Block>(s.stmt->kind); b && !b->label) end = b->end_label_range;
  if (const auto* f = ast::get_if<ast::stmt::Fork>(s.stmt->kind); f && !f->label) end = f->end_label_range;
  // If the statement is neither kind of block, `end` is still unset and `add` drops the pair.
  add(s.label.range, end, out);
}

// Collects pairs depth first, an outer block before those nested in it. Statement kinds not listed
// fall to the last lambda and are not searched, so a new kind that can hold a block needs its own
// case here.
void stmt_pairs(const ast::Stmt* stmt, Pairs& out) {
  // Accepting null lets callers hand over optional children, such as an assertion's pass and fail
  // branches, without testing them.
  if (stmt == nullptr) return;
  ast::visit(support::overloaded{
                 [&](const ast::stmt::Block& s) {
                   add(s.label_range, s.end_label_range, out);
                   stmts_pairs(s.stmts, out);
                 },
                 [&](const ast::stmt::Fork& s) {
                   add(s.label_range, s.end_label_range, out);
                   stmts_pairs(s.stmts, out);
                 },
                 [&](const ast::stmt::Labeled& s) {
                   // Only the label is handled here; the next call still has to go into the
                   // statement to find pairs inside it.
                   labeled_pair(s, out);
                   stmt_pairs(s.stmt, out);
                 },
                 [&](const ast::stmt::If& s) {
                   ast::for_each_if_branch(s, [&](const ast::Stmt& branch) { stmt_pairs(&branch, out); });
                 },
                 [&](const ast::stmt::Case& s) { case_pairs(s.items, out); },
                 [&](const ast::stmt::RandCase& s) { case_pairs(s.items, out); },
                 [&](const ast::stmt::For& s) { stmt_pairs(s.body, out); },
                 [&](const ast::stmt::While& s) { stmt_pairs(s.body, out); },
                 [&](const ast::stmt::DoWhile& s) { stmt_pairs(s.body, out); },
                 [&](const ast::stmt::Repeat& s) { stmt_pairs(s.body, out); },
                 [&](const ast::stmt::Forever& s) { stmt_pairs(s.body, out); },
                 [&](const ast::stmt::Foreach& s) { stmt_pairs(s.body, out); },
                 [&](const ast::stmt::Timed& s) { stmt_pairs(s.stmt, out); },
                 [&](const ast::stmt::Wait& s) { stmt_pairs(s.stmt, out); },
                 [&](const ast::stmt::ImmediateAssertion& s) {
                   stmt_pairs(s.pass, out);
                   stmt_pairs(s.fail, out);
                 },
                 [](const auto&) {},
             },
             stmt->kind);
}

// Declared early because generate blocks hold items, which can themselves be generate constructs.
void items_pairs(ast::List<ast::Item> items, Pairs& out);

// Shared by the generate if, for and case forms, so a labelled block is treated alike in all
// three.
void block_pairs(const ast::GenBlock& block, Pairs& out) {
  add(block.label_range, block.end_label_range, out);
  items_pairs(block.items, out);
}

void gen_if_pairs(const ast::GenIf& gen_if, Pairs& out) {
  ast::for_each_branch(gen_if, [&](const ast::GenBlock& block) { block_pairs(block, out); });
}

void subroutine_pairs(const ast::item::Subroutine& sub, Pairs& out) {
  add(sub.name_range, sub.end_label_range, out);
  stmts_pairs(sub.body, out);
}

// The item-level counterpart of `stmt_pairs`: it descends through modules, packages, classes and
// generate constructs, and hands procedural code over to the statement walk.
void item_pairs(const ast::Item& item, Pairs& out) {
  ast::visit(support::overloaded{
                 [&](const ast::item::Module& m) {
                   add(m.name_range, m.end_label_range, out);
                   items_pairs(m.items, out);
                 },
                 [&](const ast::item::Package& p) {
                   add(p.name_range, p.end_label_range, out);
                   items_pairs(p.items, out);
                 },
                 [&](const ast::item::Class& c) {
                   // The class keeps its end label as an optional object with a range inside, so
                   // it has to be tested before the range is read.
                   if (c.end_label) add(c.name_range, c.end_label->range, out);
                   items_pairs(c.items, out);
                 },
                 [&](const ast::item::Function& f) { subroutine_pairs(f.sub, out); },
                 [&](const ast::item::Task& t) { subroutine_pairs(t.sub, out); },
                 [&](const ast::item::Clocking& c) { add(c.name_range, c.end_label_range, out); },
                 [&](const ast::item::Generate& g) { items_pairs(g.items, out); },
                 [&](const ast::item::GenIf& g) { gen_if_pairs(g.gen_if, out); },
                 [&](const ast::item::GenFor& g) { block_pairs(g.body, out); },
                 [&](const ast::item::GenCase& g) {
                   for (const ast::GenCaseItem& c : g.items) block_pairs(c.body, out);
                 },
                 [&](const ast::item::Always& a) { stmt_pairs(a.stmt, out); },
                 [&](const ast::item::Initial& a) { stmt_pairs(a.stmt, out); },
                 [&](const ast::item::Final& a) { stmt_pairs(a.stmt, out); },
                 [](const auto&) {},
             },
             item.kind);
}

void items_pairs(ast::List<ast::Item> items, Pairs& out) {
  for (const ast::Item& item : items) item_pairs(item, out);
}

// Accepts plain ASCII identifiers: "u_1$a" passes, while "1a" and the empty string fail. An
// escaped identifier fails too, because its leading backslash is not a letter.
bool word(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (text.empty() || !letter(text.front())) return false;
  // Digits and "$" are allowed from the second character on.
  for (char c : text.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '$') return false;
  }
  return true;
}

}  // namespace

}  // namespace tarvek_server::linked

namespace tarvek_server::server {

Outcome handle_linked_editing_range(const state::Workspace& workspace,
                                    const params::LinkedEditingRangeParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  // The editor writes what is typed into the ranges: none where a lone "\r"
  // makes them other lines in the editor.
  if (lone_crs::refusal(workspace, p.text_document.uri, *d)) return null_answer();
  const convert::Positions positions = d->positions();
  // The tree stores offsets, so the cursor is converted once and compared with the ranges
  // directly.
  const std::uint32_t offset = positions.offset(p.position);
  linked::Pairs pairs;
  // The pairs are collected afresh from the parsed tree on each request, so nothing here has to be
  // kept up to date between edits.
  linked::items_pairs(d->file.items, pairs);
  for (const linked::Pair& pair : pairs) {
    // Both ends count: a cursor just after a name still edits it.
    if (!vlog_parser::span::touches(pair.open, offset) && !vlog_parser::span::touches(pair.close, offset))
      continue;
    const std::string_view text = *d->text;
    const auto slice = [&](vlog_parser::span::TextRange r) {
      // A range that ends beyond the text gives an empty name, which `word` then rejects.
      return r.end <= text.size() ? text.substr(r.start, r.end - r.start) : std::string_view();
    };
    const std::string_view name = slice(pair.open);
    // The editor copies typing from one range to the other, so both must hold the same text to
    // begin with. With "module foo" and "endmodule : fo" the answer is null, and no later pair is
    // tried.
    if (name != slice(pair.close) || !linked::word(name)) return null_answer();
    const auto range_of = [&](vlog_parser::span::TextRange r) {
      return protocol::to_json(positions.range(r));
    };
    // The opening name comes first and its end label second, each converted from offsets to
    // protocol positions.
    return json::Json{{"ranges", json::Json::array({range_of(pair.open), range_of(pair.close)})},
                      {"wordPattern", linked::kWordPattern}};
  }
  // The cursor touches no collected name or end label.
  return null_answer();
}

}  // namespace tarvek_server::server
