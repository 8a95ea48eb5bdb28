/*
 * Lists or looks up module declarations by walking the items depth first. Both walks visit a
 * module before those nested in it, so a lookup without a position finds what the listing would
 * give first for that name. The lookup's true result passes up through every level and ends the
 * search.
 */
#include "vlog_parser/tree/modules.h"

namespace vlog_parser::ast {

void collect_modules(List<Item> items, std::vector<ModuleDecl>& out) {
  for (const Item& item : items) {
    if (const auto* m = get_if<item::Module>(item.kind)) {
      out.push_back(ModuleDecl{m, item.range});
      collect_modules(m->items, out);
    } else if (const auto* p = get_if<item::Package>(item.kind)) {
      collect_modules(p->items, out);
    }
  }
}

namespace {

using Found = std::optional<std::pair<const item::Module*, TextRange>>;

// Pre-order search: keeps the first module named `name` in `first` and
// answers true, with it in `first`, once one has its name at `name_at`.
bool search_modules(List<Item> items, std::string_view name, std::optional<TextRange> name_at, Found& first) {
  for (const Item& item : items) {
    if (const auto* m = get_if<item::Module>(item.kind)) {
      if (m->name == name) {
        const bool exact = name_at && m->name_range == *name_at;
        // The first namesake stays as the fallback while the search goes on; only an exact
        // position replaces it.
        if (!first || exact) first = std::pair(m, item.range);
        if (!name_at || exact) return true;
      }
      if (search_modules(m->items, name, name_at, first)) return true;
    } else if (const auto* p = get_if<item::Package>(item.kind)) {
      if (search_modules(p->items, name, name_at, first)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::pair<const item::Module*, TextRange>> find_module(List<Item> items, std::string_view name,
                                                                     std::optional<TextRange> name_at) {
  Found found;
  // The result can be ignored, since `found` already holds the exact match, the fallback or
  // nothing.
  search_modules(items, name, name_at, found);
  return found;
}

}  // namespace vlog_parser::ast
