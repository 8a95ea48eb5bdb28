// Items that stand around a use of a macro tools read differently are
// copied as written: one tool swallows the rest of the use's line, so no
// line break after it may move (disputed.h).

#include <algorithm>

#include "support/overloaded.h"
#include "vlog_formatter/internal/disputed.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_formatter::format {

namespace {

// Calls `visit` with each list of items nested in `item` that the layout
// lays out item by item: a scope's body, a generate block's.
template <typename Visit>
void for_each_nested(const ast::Item& item, const Visit& visit) {
  const auto block = [&](const ast::GenBlock& b) { visit(b.items.span()); };
  ast::visit(support::overloaded{
                 [&](const ast::item::Module& m) { visit(m.items.span()); },
                 [&](const ast::item::Package& p) { visit(p.items.span()); },
                 [&](const ast::item::Class& c) { visit(c.items.span()); },
                 [&](const ast::item::Generate& g) { visit(g.items.span()); },
                 [&](const ast::item::GenIf& g) { ast::for_each_branch(g.gen_if, block); },
                 [&](const ast::item::GenFor& g) { block(g.body); },
                 [&](const ast::item::GenCase& g) {
                   for (const ast::GenCaseItem& c : g.items) block(c.body);
                 },
                 [](const auto&) {},
             },
             item.kind);
}

}  // namespace

std::vector<std::uint32_t> Fmt::disputed_starts(std::string_view text,
                                                std::span<const std::string> elsewhere) {
  std::vector<std::uint32_t> out;
  for (const disputed::Use& use : disputed::uses(text, elsewhere)) out.push_back(use.start);
  return out;
}

bool Fmt::holds_disputed_use(const ast::Item& item) const {
  const auto first = std::lower_bound(disputed_.begin(), disputed_.end(), item.range.start);
  const auto last = std::lower_bound(first, disputed_.end(), item.range.end);
  if (first == last) return false;
  // The nested items in text order, walked beside the uses once: a scope
  // holding every use of a file asks no nested item twice.
  std::vector<vlog_parser::span::TextRange> nested;
  for_each_nested(item, [&](std::span<const ast::Item> items) {
    for (const ast::Item& i : items) nested.push_back(i.range);
  });
  std::sort(nested.begin(), nested.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  auto around = nested.begin();
  for (auto at = first; at != last; ++at) {
    ++disputed_steps_;
    while (around != nested.end() && around->end <= *at) {
      ++around;
      ++disputed_steps_;
    }
    if (around == nested.end() || *at < around->start) return true;
  }
  return false;
}

}  // namespace vlog_formatter::format
