#pragma once

// Navigation shared by definition, type definition, hover, references and
// highlights: what the text at a position names, the uses of a symbol inside
// one document, and the URI a document's own locations are reported under.
// Everything reads the workspace and keeps nothing past the request.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/project/analysis.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/results.h"
#include "vlog_parser/lexer/span.h"
#include "vlog_semantic/model.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {
struct ArmGroup;
class Cache;
class Scope;
struct Located;
}  // namespace vlog_refactor::scope

namespace tarvek_server::nav {

// The places that the text at `offset` of the open document `uri` names: the
// file of an include directive there (at its start), the declaration of a
// symbol of the same document, or the indexed definitions in other files (in
// the resolution's order, those that can still be read). Empty when the
// document is not open or nothing is named there.
std::vector<protocol::Location> definition(const state::Workspace& workspace, std::string_view uri,
                                           std::uint32_t offset);

// Where the file of the indexed definition `def`, whose name stands at
// `now` in the file's current text, declares the name again in the arms of
// its own conditions: the name of the declaration in the arm the design
// compiles, the one other files see. `now` otherwise.
vlog_parser::span::TextRange in_force(const state::Workspace& workspace,
                                      const vlog_semantic::workspace::Def& def,
                                      vlog_parser::span::TextRange now);

// The URI under which locations inside the document `uri` are reported: the
// URI of its path for a saved open document (none when the path has none),
// else `uri` itself.
std::optional<std::string> path_to_uri_or_self(const state::Workspace& workspace, std::string_view uri);

// A name written in the arguments of a macro use, resolved where the use
// stands: what the macro's expansion names when it hands the argument
// through.
struct ArgumentName {
  vlog_parser::span::TextRange range;
  std::optional<vlog_semantic::model::SymbolId> local;  // a symbol of the document
  std::vector<vlog_semantic::workspace::Def> defs;      // or its indexed definitions
};

// The name at `offset` in the arguments of a macro use of `document`, when it
// resolves to a declaration there.
std::optional<ArgumentName> argument_at(const state::Workspace& workspace, const state::Document& document,
                                        std::uint32_t offset);

// `occurrences` together with the names in the document's macro arguments
// that resolve to `symbol`, sorted by start, without repeats.
std::vector<vlog_parser::span::TextRange> document_occurrences(const state::Workspace& workspace,
                                                               const state::Document& document,
                                                               vlog_semantic::model::SymbolId symbol,
                                                               bool include_declaration);

// Whether the reference `ref` of the document names what neither the
// document nor the index resolves: no declaration of its own, and no
// definition found. It may name a declaration at the top of a header
// pasted into a class or a package around it, which only the refactoring
// scope reads.
bool left_open(const state::Document& document, std::uint32_t ref);

// Whether a header may declare what the reference `ref` of the document,
// left open, names: a package its path names (or one that package exports
// from) includes a file, a class or package around it includes one, or the
// document is itself included.
// Read from the include graph and the text, so that a name nothing
// declares costs no project-wide search.
bool header_may_declare(const state::Workspace& workspace, const state::Document& document,
                        std::uint32_t ref);

// Where the refactoring scope finds the declaration of the name at `offset`
// of the file at `path`: that file's path and the declaration's name range.
// The scope reads the project's texts on its own, without the engine's cache
// (which only requests that edit keep), and follows what a document cannot:
// chains of bases across files and headers pasted into classes and packages.
// None where it finds no declaration or cannot tell.
struct ScopeDeclaration {
  std::string path;
  vlog_parser::span::TextRange name_range;
};
std::optional<ScopeDeclaration> scope_declaration(const state::Workspace& workspace, std::string_view path,
                                                  std::uint32_t offset);

// Whether the refactoring scope, rather than the document alone, may
// decide what the reference `ref` names: a name its class leaves to a base
// of another file, or a name the document resolves itself inside a class of
// a document that may paste a header, or a name after what may paste a
// header (an include directive, or the invocation of any macro, whose
// definition in force there may write one) into a module, interface,
// package, subroutine or block around it, which may hide what it found or
// imported. Read from the document alone, so that a name nothing may hide
// costs no scope; ScopeReading::decides answers it with the pastes the
// scope reads.
bool scope_decides(const state::Document& document, std::uint32_t ref);

// The same, where the document pastes headers exactly at `pastes` (where
// each paste starts, in text order), as the refactoring scope lists them
// (vlog_refactor::scope::Scope::pastes_of).
bool scope_decides(const state::Document& document, std::uint32_t ref, std::span<const std::uint32_t> pastes);

// What a reference the scope decides names, as the scope reads it: a symbol
// of the document, a declaration of another file, or nothing anyone can
// tell (a chain of bases it cannot follow ends undecided, and so does a
// declaration in an arm of a pasted header that the defines in force where
// it is pasted leave undecided).
struct Bound {
  enum class Kind : std::uint8_t { Nothing, Here, Elsewhere };
  Kind kind = Kind::Nothing;
  vlog_semantic::model::SymbolId symbol{};                 // Here: the document's symbol
  const vlog_semantic::model::Symbol* declared = nullptr;  // Here and Elsewhere: never null there
  std::string_view path;                                   // Here and Elsewhere: the declaring file
  std::string_view text;                                   // Elsewhere: the declaring file's text
};

// Whether the document may bind the reference `ref` to a declaration of its
// own that stands in an arm of one of its conditions the use stands
// outside, which the design may leave out (the scope's arm_binding): a
// condition opened before the declaration, and a directive that turns or
// closes an arm between it and the use. Read from the text alone, so that
// nearly every name costs no scope.
bool in_an_arm_apart(const state::Document& d, std::uint32_t ref);
// The same for a use at `use` of the document's `symbol` that no reference
// lists (a name in a macro's arguments).
bool in_an_arm_apart(const state::Document& d, vlog_semantic::model::SymbolId symbol,
                     vlog_parser::span::TextRange use);

// The scope of one request that reads the names of one document: built on
// the first question that needs it and kept, so that asking for many uses
// costs one build; over the workspace's engine cache, so that what it reads
// of the project was read by an earlier request while nothing changed.
// What it answers stays valid while it lives.
class ScopeReading {
 public:
  ScopeReading(const state::Workspace& workspace, const state::Document& document);
  ~ScopeReading();
  ScopeReading(const ScopeReading&) = delete;
  ScopeReading& operator=(const ScopeReading&) = delete;

  // Whether the scope decides what the reference `ref` names: scope_decides
  // over the pastes the scope lists for the document's file (those of
  // macros defined in other files included), asked only where the document
  // alone says it may; and where the index lists a member under several
  // classes of one name, as it keeps no class's package: the class the
  // handle's type or the name before `::` leads to decides among them.
  bool decides(std::uint32_t ref);

  // What the reference `ref` names where decides holds for it; none
  // where the document's reading stands (the scope does not decide, or it
  // cannot tell where the document's reading is its own or the index's).
  std::optional<Bound> bound(std::uint32_t ref);

  // What a name in a macro's arguments at `use`, which the document binds
  // to its own `symbol`, names where the design leaves that declaration
  // out (the scope's arm_binding), as bound answers for a reference; none
  // where the document's reading stands.
  std::optional<Bound> argument_bound(vlog_semantic::model::SymbolId symbol,
                                      vlog_parser::span::TextRange use);

  // Where the reference `ref`, which the document reads as a use of an
  // earlier declaration at its top, declares its name itself in the arm of
  // a condition that holds it (a header may declare a name once in each
  // arm): that declaration, with the document's text around it. And where
  // the document declares a name again in the arms of its own conditions,
  // in any body, and `ref` is a use of it: the declaration in the arm the
  // design compiles, where that is not the one the document reads. Null
  // otherwise.
  const vlog_semantic::model::Symbol* declared_in_arm(std::uint32_t ref);

  // Where the document declares the name of its symbol `symbol` again in
  // the arms of its own conditions (its analysis reads the others as uses
  // of the first): the name of the declaration that the name at `offset`
  // (one of them, or a use) means, and every place of the document that
  // means it, that name included, by start (a name in a macro's arguments
  // too). A use means the declaration in the arm the design compiles where
  // it stands compiled, else the first. None where the document declares
  // the name once, or cannot tell.
  struct ArmPlaces {
    vlog_parser::span::TextRange declaration;
    std::vector<vlog_parser::span::TextRange> places;
    const vlog_semantic::model::Symbol* declared = nullptr;  // never null
  };
  std::optional<ArmPlaces> arm_places(vlog_semantic::model::SymbolId symbol, std::uint32_t offset);

  // The scope over the project's texts, built on the first call.
  vlog_refactor::scope::Scope& scope();

 private:
  struct Built;
  using Redeclared = vlog_refactor::scope::ArmGroup;
  // The declarations of `symbol` in the arms of the document's own
  // conditions, read once; null where it is declared once.
  const Redeclared* redeclared(vlog_semantic::model::SymbolId symbol);
  // The Bound of a declaration the scope located; none where the scope
  // could not read its file.
  std::optional<Bound> bound_to(const vlog_refactor::scope::Located& located);
  const state::Workspace& workspace_;
  const state::Document& document_;
  std::unique_ptr<Built> built_;
};

// Where `bound` leads: nowhere for a name bound to nothing anyone can
// tell, else the name of its declaration.
std::vector<protocol::Location> bound_locations(const state::Workspace& workspace, const Bound& bound);

// Whether the document's reading of the reference `ref` holds: false for a
// name its class leaves to a base of another file that the document reads
// as the name outside the class, where the chain of bases followed across
// the project's files does not end in that name (a base further up declares
// it, or the chain cannot be followed); true for every other reference.
bool outside_reading_holds(const state::Workspace& workspace, const state::Document& document,
                           std::uint32_t ref);

// The macro use whose token holds `offset`, if any.
const vlog_parser::token::Token* macro_at(const state::Document& document, std::uint32_t offset);

// The name of a macro use: the letters, digits, `_` and `$` after its backtick.
std::string_view macro_name(std::string_view use);

// The definitions a macro use of `name` in `document` stands for: the last
// definition of the document itself when it has one (`own`); else the
// indexed ones (`indexed`, without undefinitions; an open file's as its
// current text has them), narrowed to the one file the document reaches
// through its includes when that singles one out.
struct MacroDefinitions {
  const vlog_parser::defines::Define* own = nullptr;
  std::vector<std::pair<vlog_semantic::workspace::FileId, const vlog_parser::defines::Define*>> indexed;
};
MacroDefinitions macro_definitions(const state::Workspace& workspace, const state::Document& document,
                                   std::string_view name);

}  // namespace tarvek_server::nav
