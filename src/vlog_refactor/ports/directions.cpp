/*
 * Works out which way a port points from the module's declaration. port_direction finds the module
 * through declared_module, turns a position into a name if one is given, and asks direction_in,
 * which reads an ANSI header from left to right or, for other headers, looks the name up in the
 * header and then in the body. What cannot be settled becomes Unknown, which may_drive counts as
 * driving, so a doubtful port is treated as a possible driver.
 */
#include "vlog_refactor/ports/directions.h"

#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/unread_entries.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

Direction direction_word(std::string_view word) {
  if (word == "input" || word == "const ref") return Direction::Input;
  if (word == "output") return Direction::Output;
  if (word == "inout") return Direction::Inout;
  if (word == "ref") return Direction::Ref;
  return Direction::Unknown;
}

namespace {

// A macro standing as an entry of its own (`a, `PORTS, b`) reads as a port
// of the macro's name, yet may declare any ports in any direction.
bool is_macro_entry(std::string_view name) { return name.starts_with('`'); }

// `current` carries the last direction forward: in `input a, b, output c`, `b` is Input. It is
// updated before the name is compared, so a port's own direction word counts for itself.
Direction ansi_direction(const ast::port_list::Ansi& ansi, std::string_view port) {
  Direction current = Direction::Unknown;  // a first port without one may be an interface
  for (const ast::AnsiPort& p : ansi.ports) {
    if (is_macro_entry(p.name)) {
      current = Direction::Unknown;  // a port after it may take the direction of the macro's last
    } else if (p.direction) {
      current = direction_word(*p.direction);
    } else if (p.data_type.name.find('.') != std::string_view::npos) {
      current = Direction::Unknown;  // `bus.mp`: an interface port
    }
    if (p.name == port) return current;
  }
  return Direction::Absent;
}

// Looks only at the module's direct items; a port listed in the header but not declared among them
// is Unknown.
Direction body_direction(const ast::item::Module& decl, std::string_view port) {
  for (const ast::Item& item : decl.items) {
    const auto* p = ast::get_if<ast::item::PortDecl>(item.kind);
    if (p == nullptr) continue;
    for (const ast::Declarator& d : p->decl.declarators) {
      if (d.name == port) return direction_word(p->decl.direction);
    }
  }
  return Direction::Unknown;
}

}  // namespace

Direction direction_in(const ast::item::Module& decl, std::string_view port) {
  if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&decl.ports)) {
    const Direction d = ansi_direction(*ansi, port);
    // An entry that cannot be read may declare this very port, so its absence is not certain.
    return d == Direction::Absent && unread_port_entry(decl).has_value() ? Direction::Unknown : d;
  }
  // The header decides whether the port exists; the body only adds its direction.
  for (const DeclaredPort& p : declared_ports(decl)) {
    if (p.name == port) return body_direction(decl, port);
  }
  return unread_port_entry(decl).has_value() ? Direction::Unknown : Direction::Absent;
}

// The result points into a parse held by `trees` and is valid only as long as that is.
const ast::item::Module* declared_module(scope::Scope& scope, Trees& trees, std::string_view name) {
  auto located = locate_module(scope, module_target::Named{std::string(name)}, &trees);
  if (!located) return nullptr;
  const auto found = ast::find_module(trees.of(scope.sources()[located->source].text).items, name);
  return found ? found->first : nullptr;
}

Direction port_direction(scope::Scope& scope, Trees& trees, std::string_view module, std::string_view port,
                         std::optional<std::size_t> index) {
  const ast::item::Module* decl = declared_module(scope, trees, module);
  if (decl == nullptr) return Direction::Unknown;
  if (!index) return direction_in(*decl, port);
  const std::vector<DeclaredPort> declared = declared_ports(*decl);
  // Positions count from 0, so the second argument of an ordered list has index 1; one past the
  // last port is Absent.
  if (*index >= declared.size()) return Direction::Absent;
  return direction_in(*decl, declared[*index].name);
}

}  // namespace vlog_refactor::ports
