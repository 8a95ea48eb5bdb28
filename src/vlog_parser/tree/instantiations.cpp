/*
 * Gathers instantiations and item-level macro calls from nested item lists through one recursive
 * descent shared by the three collectors. Each collector passes a callback that keeps the kinds it
 * wants and appends them to the caller's vector, whose earlier entries stay. The enclosing
 * declaration travels down as an argument, so nothing has to be restored when the walk leaves a
 * module.
 */
#include "vlog_parser/tree/instantiations.h"

#include "vlog_parser/tree/chain.h"

namespace vlog_parser::ast {

namespace {

// The one walk behind the collectors; `found(item, enclosing)` sees each
// instantiation, bind and macro invocation standing as an item, in text order.
template <typename Found>
void walk_instantiations(List<Item> items, const std::optional<ModuleDecl>& enclosing, Found& found) {
  for (const Item& item : items) {
    if (const auto* m = get_if<item::Module>(item.kind)) {
      // Replaces the enclosing declaration for this module's items only: with module b nested in
      // a, an instance in b is reported with b, and one written after b with a again.
      walk_instantiations(m->items, std::optional<ModuleDecl>(ModuleDecl{m, item.range}), found);
    } else if (const auto* p = get_if<item::Package>(item.kind)) {
      walk_instantiations(p->items, enclosing, found);
    } else if (get_if<item::Instantiation>(item.kind) || get_if<item::Bind>(item.kind) ||
               get_if<item::MacroCall>(item.kind)) {
      found(item, enclosing);
    } else if (const auto* g = get_if<item::Generate>(item.kind)) {
      walk_instantiations(g->items, enclosing, found);
    } else if (const auto* gi = get_if<item::GenIf>(item.kind)) {
      // The ladder is followed by a loop, so a long else-if chain adds no recursion depth; only
      // nesting inside a block does.
      for_each_branch(gi->gen_if,
                      [&](const GenBlock& block) { walk_instantiations(block.items, enclosing, found); });
    } else if (const auto* gf = get_if<item::GenFor>(item.kind)) {
      walk_instantiations(gf->body.items, enclosing, found);
    } else if (const auto* gc = get_if<item::GenCase>(item.kind)) {
      for (const GenCaseItem& c : gc->items) walk_instantiations(c.body.items, enclosing, found);
    }
  }
}

// Gives null for a macro call, which the walk reports too, so callers must test the result.
const Instantiation* instantiation_of(const Item& item) {
  if (const auto* i = get_if<item::Instantiation>(item.kind)) return &i->inst;
  if (const auto* b = get_if<item::Bind>(item.kind)) return &b->instantiation;
  return nullptr;
}

}  // namespace

void collect_instantiations(List<Item> items, std::vector<const Instantiation*>& out) {
  auto found = [&](const Item& item, const std::optional<ModuleDecl>&) {
    if (const Instantiation* inst = instantiation_of(item)) out.push_back(inst);
  };
  walk_instantiations(items, std::nullopt, found);
}

void collect_instantiations(List<Item> items, std::optional<ModuleDecl> enclosing,
                            std::vector<EnclosedInstantiation>& out) {
  auto found = [&](const Item& item, const std::optional<ModuleDecl>& decl) {
    if (const Instantiation* inst = instantiation_of(item)) out.push_back(EnclosedInstantiation{inst, decl});
  };
  walk_instantiations(items, enclosing, found);
}

void collect_item_macro_calls(List<Item> items, std::optional<ModuleDecl> enclosing,
                              std::vector<EnclosedMacroCall>& out) {
  auto found = [&](const Item& item, const std::optional<ModuleDecl>& decl) {
    if (const auto* call = get_if<item::MacroCall>(item.kind)) out.push_back(EnclosedMacroCall{call, decl});
  };
  walk_instantiations(items, enclosing, found);
}

}  // namespace vlog_parser::ast
