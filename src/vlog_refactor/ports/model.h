#pragma once

// What the port refactorings (adding, removing and connecting ports) share:
// finding a module by name or by a position inside it, reading its declared
// ports and the instantiations of a tree, the plan in which an operation
// collects its edits, the signature each edited file must end up with, and
// `finish`, the one exit that turns a plan into a proved edit or a refusal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_parser/tree/instantiations.h"
#include "vlog_parser/tree/modules.h"
#include "vlog_refactor/check/shifts.h"
#include "vlog_refactor/edit.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

class Trees;

// The tolerant parse of a text the port operations read (the tree owns a copy).
vlog_parser::TolerantParse tolerant_tree(std::string_view text);

// The 1-based line of `offset`, clamped to the text.
std::uint32_t line_of(const vlog_parser::line_index::LineIndex& lines, std::uint32_t offset);

using scope::Refusable;

// One port of a module header: its name and its entry in the port list (the
// whole ANSI entry, or the bare name of a non-ANSI one).
struct DeclaredPort {
  std::string name;
  TextRange range;

  friend bool operator==(const DeclaredPort&, const DeclaredPort&) = default;
};

// A compiler directive, or a macro use standing as a list entry, found where a
// port edit lands: its token text as written and its range.
struct Directive {
  std::string text;
  TextRange range;

  friend bool operator==(const Directive&, const Directive&) = default;
};

// The signature one file gives one module.
struct Shape {
  // Per instance of the module, in collection order: its name and its
  // connections' port names ("*" for `.*`, "" per positional connection).
  std::vector<std::pair<std::string, std::vector<std::string>>> instances;
  // The declared port names in header order, when the file declares the module.
  std::optional<std::vector<std::string>> ports;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// The value tarvek writes into a connection it cannot tie to a signal.
inline constexpr std::string_view kPlaceholder = "/* TODO: connect */";

// The change a port operation is building; sources are named by their index
// in the operation's scope.
struct Plan {
  // At most one entry per source, in the order files first got an edit.
  std::vector<EditGroup> edits;
  // Placeholder comments tarvek wrote itself, by source, which the edits may
  // delete with the connection that holds them (every other comment stays).
  std::vector<std::pair<std::uint32_t, TextRange>> placeholders;
  std::vector<std::string> notes;
  // The signature each file whose signature changes must have after the edits.
  std::vector<std::pair<std::uint32_t, Shape>> shapes;
  // How many instantiations' connection lists the operation edits.
  std::uint32_t instantiations = 0;
  // The port the operation adds or removes, empty when it only connects: a
  // header that spells it outside a member selection may read it.
  std::string port;

  // Adds `edits` to the entry of `source` (made when missing); an empty list adds nothing.
  void add(std::uint32_t source, std::vector<TextEdit> edits);
};

// A port refactoring offered as a code action.
struct PortAction {
  std::string title;
  RefactorEdit edit;
};

// How the module to operate on is named.
namespace module_target {
struct Named {
  std::string name;
};
struct At {
  std::string path;
  std::uint32_t offset = 0;
};
}  // namespace module_target
using ModuleTarget = std::variant<module_target::Named, module_target::At>;

// A module found for an operation: its name and the source that declares it.
struct LocatedModule {
  std::string name;
  std::uint32_t source = 0;
};

// A finished operation: the proved edit and how many instantiations it edits.
struct Finished {
  RefactorEdit edit;
  std::uint32_t instantiations = 0;
};

// The innermost module (through packages and module bodies) whose item holds `offset`.
std::optional<std::string> module_at(vlog_parser::ast::List<vlog_parser::ast::Item> items,
                                     std::uint32_t offset);

// The module `target` names, declared in exactly one source of `scope`, or a
// refusal. `trees`, when given, holds the operation's parses and gets the
// one made here.
Refusable<LocatedModule> locate_module(scope::Scope& scope, const ModuleTarget& target,
                                       Trees* trees = nullptr);

// Whether byte `offset` lies inside `r`.
inline bool holds(TextRange r, std::uint32_t offset) { return r.start <= offset && offset < r.end; }

// Whether the text of `expr` (optional) in `text` spells `word` as a whole word.
bool spells(std::string_view text, const vlog_parser::ast::Expr* expr, std::string_view word);

// The refusal for a file outside the scope.
std::string not_in_scope(std::string_view path);

// Every instantiation of a tree, in text order: the parser's walk.
using vlog_parser::ast::collect_instantiations;

// The sources of `scope` whose text spells `name` anywhere (every file that
// may instantiate a module of that name), in source order, with their parses
// in `trees`: those the scope's cache keeps, the others made side by side.
std::vector<std::uint32_t> parsed_spelling(scope::Scope& scope, std::string_view name, Trees& trees);

// The ports of a module header, in header order.
std::vector<DeclaredPort> declared_ports(const vlog_parser::ast::item::Module& module);

// The signature that `text` gives module `name`.
Shape shape(std::string_view text, std::string_view name);
// The same from the text's tolerant parse `file`.
Shape shape(const vlog_parser::ast::SourceFile& file, std::string_view name);

// Sorts each entry's edits by (start, end), keeping the order of equal ones,
// then the entries by source; a refusal when two edits of a file overlap
// (touching edits and insertions at one offset are fine).
Refusable<std::vector<EditGroup>> settle(std::vector<EditGroup> edits);

// Settles `plan`, proves its edits with the splice verification (`module` is
// the word whose files are watched, `action` opens the refusal sentences),
// checks each expected signature, refuses a header the edits, the module's
// instances or the plan's port reach that another file may stand in for, and
// answers the edits by file, files sorted by path, with the plan's notes; or
// exactly one refusal sentence.
// `trees`, when given, holds the operation's parses of the unedited texts,
// which the verification then does not make again.
Refusable<Finished> finish(scope::Scope& scope, Plan plan, std::string_view module, std::string_view action,
                           const Trees* trees = nullptr);

}  // namespace vlog_refactor::ports
