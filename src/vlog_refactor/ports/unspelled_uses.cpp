/*
 * Finds connections to a port that a search for references would miss, in two places. Inside the
 * port's own module it collects shorthand and wildcard connections of the instances there. Across
 * the scope it collects bind directives, first deciding whether the target leads into the module,
 * by name or through an instance of it, and then whether the bound instantiation mentions the
 * port. In both, a wildcard counts unless the direction lookup reports the port as absent from the
 * instantiated module.
 */
#include "vlog_refactor/ports/unspelled_uses.h"

#include <algorithm>
#include <set>
#include <string>

#include "vlog_refactor/ports/directions.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

namespace {

// Whether the instantiation, standing in the scope of the port's module,
// names the port: by its expressions, by `.port`, or by a `.*` towards a
// module that has or may have such a port.
bool names_port(scope::Scope& scope, Trees& trees, std::string_view text, const ast::Instantiation& inst,
                std::string_view port) {
  if (inst.params) {
    for (const ast::Connection& c : *inst.params) {
      if (spells(text, c.value, port)) return true;
    }
  }
  for (const ast::Instance& instance : inst.instances) {
    if (const auto* named = std::get_if<ast::connections::Named>(&instance.connections)) {
      for (const ast::Connection& c : named->entries) {
        // With an expression, only the expression counts: in `.a(b)` the name `a` belongs to the
        // instantiated module. Without one, the connection's name is also the name it connects to
        // in the surrounding scope.
        if (c.value != nullptr ? spells(text, c.value, port) : c.name == port) return true;
        if (c.name == "*" && port_direction(scope, trees, inst.module, port) != Direction::Absent)
          return true;
      }
      // Ordered connections are read below with `std::get`, which throws on a named list.
      continue;
    }
    for (const ast::OrderedConn& c : std::get<ast::connections::Ordered>(instance.connections).entries) {
      if (spells(text, c.expr, port)) return true;
    }
  }
  return false;
}

// Appends in text order; the pointers refer into the parsed tree, which must outlive `out`.
void collect_binds(ast::List<ast::Item> items, std::vector<const ast::item::Bind*>& out) {
  for (const ast::Item& item : items) {
    if (const auto* b = ast::get_if<ast::item::Bind>(item.kind)) {
      out.push_back(b);
    } else if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      collect_binds(m->items, out);
    } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      collect_binds(p->items, out);
    } else if (const auto* g = ast::get_if<ast::item::Generate>(item.kind)) {
      collect_binds(g->items, out);
    }
  }
}

// The names of the instances of `module` anywhere in the scope.
std::set<std::string, std::less<>> instance_names(scope::Scope& scope, Trees& trees,
                                                  std::string_view module) {
  // The transparent comparator lets callers look up a `string_view` without building a string.
  std::set<std::string, std::less<>> out;
  for (const std::uint32_t s : parsed_spelling(scope, module, trees)) {
    std::vector<const ast::Instantiation*> all;
    collect_instantiations(trees.of(scope.sources()[s].text).items, all);
    for (const ast::Instantiation* inst : all) {
      if (inst->module != module) continue;
      for (const ast::Instance& i : inst->instances) out.emplace(i.name);
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> implicit_uses(scope::Scope& scope, Trees& trees, const ast::item::Module& decl,
                                         std::string_view port) {
  std::vector<std::uint32_t> out;
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(decl.items, all);
  for (const ast::Instantiation* inst : all) {
    for (const ast::Instance& instance : inst->instances) {
      const auto* named = std::get_if<ast::connections::Named>(&instance.connections);
      if (named == nullptr) continue;
      for (const ast::Connection& c : named->entries) {
        const bool implicit = c.value == nullptr && c.name == port;
        // The direction is looked up only for a wildcard entry, and any answer but `Absent`
        // counts, so an undecided one is reported too.
        const bool star =
            c.name == "*" && port_direction(scope, trees, inst->module, port) != Direction::Absent;
        if (implicit || star) out.push_back(c.range.start);
      }
    }
  }
  return out;
}

std::vector<Place> bind_uses(scope::Scope& scope, Trees& trees, std::string_view module,
                             std::string_view port) {
  std::vector<Place> out;
  std::optional<std::set<std::string, std::less<>>> instances;  // read at the first path target
  for (const std::uint32_t s : scope.holding("bind")) {
    const std::string_view text = scope.sources()[s].text;
    // A bind's `.*` may connect the port without its file spelling it.
    if (!scope::contains_word(text, "bind")) continue;
    std::vector<const ast::item::Bind*> binds;
    collect_binds(trees.of(text).items, binds);
    for (const ast::item::Bind* b : binds) {
      bool into = b->target == module;
      if (!into) {
        // Only the last part of a path is compared: `top.u1.u2` gives `u2`, and a target without a
        // dot is taken whole. The leading parts are not followed, so an equally named instance of
        // the module elsewhere matches as well.
        const std::size_t dot = b->target.rfind('.');
        const std::string_view last = dot == std::string_view::npos ? b->target : b->target.substr(dot + 1);
        if (!instances) instances = instance_names(scope, trees, module);
        into = instances->contains(last);
      }
      // `text` is the source holding the bind, since the expressions are spelled there, though
      // their names are looked up in the target's scope.
      if (into && names_port(scope, trees, text, b->instantiation, port))
        out.push_back({s, b->target_range.start});
    }
  }
  return out;
}

}  // namespace vlog_refactor::ports
