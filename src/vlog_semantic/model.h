#pragma once

// The records of one analysed file: scopes, symbols, resolved uses and the
// outline nodes. Everything here owns its strings and holds no pointer into
// a syntax tree or a text; positions are byte ranges into the analysed text.
// Plain values: they may be copied, kept and read from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vlog_parser/lexer/span.h"

namespace vlog_semantic::model {

using vlog_parser::span::TextRange;

// Indices into the scope, symbol and reference lists of one Semantics; valid
// only with the Semantics they came from.
enum class ScopeId : std::uint32_t {};
enum class SymbolId : std::uint32_t {};
enum class ReferenceId : std::uint32_t {};

constexpr std::uint32_t index(ScopeId id) { return static_cast<std::uint32_t>(id); }
constexpr std::uint32_t index(SymbolId id) { return static_cast<std::uint32_t>(id); }
constexpr std::uint32_t index(ReferenceId id) { return static_cast<std::uint32_t>(id); }

constexpr ScopeId kRootScope{0};

enum class ScopeKind : std::uint8_t { Root, Module, Package, Function, Task, Block, Generate, Struct, Class };

enum class SymbolKind : std::uint8_t {
  Module,
  Package,
  Port,
  Net,
  Variable,
  Parameter,
  Genvar,
  Type,
  EnumVariant,
  Function,
  Task,
  Argument,
  Instance,
  Block,
  StructMember,
  Class,
};

inline constexpr std::uint32_t kSymbolKindCount = 16;

// The kind's name in lower case, words separated by a blank ("enum variant").
std::string_view outline_word(SymbolKind kind);
// The scope kind's name in lower case ("generate"), for dumps.
std::string_view scope_word(ScopeKind kind);

// The name an identifier stands for: an escaped identifier whose body is a
// simple identifier and no keyword (`\data `) names what the plain spelling
// (`data`) names, so its body; any other name as it is (`\a+b ` has no
// plain spelling). A view into `name`.
std::string_view plain_spelling(std::string_view name);

// The names declared directly in one scope, each with its symbol. Scopes are
// many and mostly small, and a keystroke in a large file builds them all
// again: the names are kept back to back in one buffer rather than one node
// each, up to sixteen are found by comparing them all, and more through a
// table of their hashes. Names are compared by their plain spelling.
class NameTable {
 public:
  // The symbol declared under `name`, if any.
  std::optional<SymbolId> find(std::string_view name) const;
  // Adds `name` for `id`; false, adding nothing, when the name is there.
  bool insert(std::string_view name, SymbolId id);
  // Adds `by` to every symbol: for a table of a part of the model made apart
  // and joined after the symbols before it.
  void shift_ids(std::uint32_t by);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint32_t at = 0, size = 0;  // the name in bytes_
    std::uint32_t hash = 0;          // kept once the table is hashed
    SymbolId id{};
  };
  static constexpr std::size_t kCompared = 16;
  static std::uint32_t hash_of(std::string_view name);
  std::string_view name_of(const Entry& e) const { return std::string_view(bytes_).substr(e.at, e.size); }
  void place(std::uint32_t entry);
  void rehash();

  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry index + 1 by hash, 0 when free; none up to kCompared names
};

// One `package::item` or `package::*` of an import declaration, or of a
// package export (whose package may also be "*": `export *::*`).
struct Import {
  std::string package;
  std::optional<std::string> item;       // absent for a wildcard
  TextRange range;                       // the package name
  std::optional<ScopeId> package_scope;  // body of that package when this file declares it
};

struct Scope {
  ScopeKind kind = ScopeKind::Root;
  std::optional<ScopeId> parent;  // absent only for the root
  TextRange range;
  std::vector<SymbolId> symbols;    // declared directly here, in declaration order
  std::vector<ScopeId> children;    // opened directly inside, in creation order
  std::vector<Import> imports;      // written directly here, in source order
  std::vector<Import> exports;      // package exports written directly here, in source order
  NameTable names;                  // only looked up by key, never iterated for output
  std::optional<SymbolId> owner;    // the symbol whose body this is; absent when anonymous
  std::optional<std::string> base;  // class scopes with `extends`: the base name as written

  // The symbol declared here under `name`, if any.
  std::optional<SymbolId> find(std::string_view name) const { return names.find(name); }
};

struct Symbol {
  std::string name;  // never empty
  SymbolKind kind = SymbolKind::Module;
  ScopeId scope{};
  TextRange name_range;
  TextRange range;  // the whole declaration
  std::optional<ScopeId> body;
};

// One name under which a use that this file cannot settle may be defined in
// another file. `member` tells how to read `text`: when set, the use's own
// name is a member of the container that `text` names (the text before its
// last "::", itself `p::c` for a package's class a handle's type names, or
// all of it: a module whose ports a named connection names);
// when clear, `text` is a top-level name. The flag keeps `.a(x)` on an
// instance of a module `a` looking for the port `a`, not the module.
struct Path {
  std::string text;
  bool member = false;

  friend bool operator==(const Path&, const Path&) = default;
};

namespace resolution {
struct Local {
  SymbolId symbol;
};
struct Paths {
  std::vector<Path> paths;  // in order of preference
};
// A name that a class does not declare, left to its chain of bases: the
// language looks there before anything outside the class. The file follows
// the chain as far as it declares the classes; `base` is where it leaves the
// file (or runs in a cycle). What the name means outside the class, when no
// base declares it, is `outer` (a symbol of the file) or else `paths`.
struct Inherited {
  std::string base;  // the base name as written by the last class of the file the chain reads
  std::vector<Path> paths;
  std::optional<SymbolId> outer;
  // The class whose chain of bases is searched: the enclosing one, the one
  // before `::`, or the one of `this` and `super`.
  std::optional<ScopeId> from;
};
struct Unresolved {};
}  // namespace resolution

using Resolution =
    std::variant<resolution::Local, resolution::Paths, resolution::Inherited, resolution::Unresolved>;

struct Reference {
  std::string name;
  Resolution resolution;
  TextRange range;  // empty where the name's position was not found
  ScopeId scope{};
};

// One node of the outline.
struct DocumentSymbol {
  SymbolId symbol;
  std::vector<DocumentSymbol> children;
};

}  // namespace vlog_semantic::model
