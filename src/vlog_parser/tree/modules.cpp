#include "vlog_parser/tree/modules.h"

namespace vlog_parser::ast {

std::optional<std::pair<const item::Module*, TextRange>> find_module(List<Item> items,
                                                                     std::string_view name) {
  for (const Item& item : items) {
    if (const auto* m = get_if<item::Module>(item.kind)) {
      if (m->name == name) return std::pair(m, item.range);
      if (auto inner = find_module(m->items, name)) return inner;
    } else if (const auto* p = get_if<item::Package>(item.kind)) {
      if (auto inner = find_module(p->items, name)) return inner;
    }
  }
  return std::nullopt;
}

}  // namespace vlog_parser::ast
