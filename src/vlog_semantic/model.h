#pragma once

// The records of one analysed file: scopes, symbols, resolved uses and the
// outline nodes. Everything here owns its strings and holds no pointer into
// a syntax tree or a text; positions are byte ranges into the analysed text.
// Plain values: they may be copied, kept and read from any thread.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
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

// A path as a view: into a Path, or into the name that a list ends with.
struct PathView {
  std::string_view text;
  bool member = false;
};

// Paths that many names share: those of the wildcard imports around a
// scope, under which every name the scope leaves open may be found. Kept
// once for all of them, so that a file leaving n names open among n imports
// holds about n paths, not n squared.
using SharedPaths = std::shared_ptr<const std::vector<Path>>;

namespace resolution {
struct Local {
  SymbolId symbol;
};
// The paths a name may be found under, in order of preference: its own,
// then the shared ones, then, with `then_name`, the name itself as a
// top-level name. Read them with in_order.
struct Paths {
  std::vector<Path> own;
  SharedPaths shared = nullptr;  // null when none
  bool then_name = false;

  class Range;
  // The paths of the reference named `name` (the name the list may end with).
  Range in_order(std::string_view name) const;
  std::size_t size() const { return own.size() + (shared ? shared->size() : 0) + (then_name ? 1 : 0); }
  bool empty() const { return size() == 0; }
  // Whether any path is a member path (`member`), or a top-level one.
  bool any(bool member) const;
};

// The paths of one list in order, as views valid while the list and the
// name live (iterators too: they do not refer to the range).
class Paths::Range {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PathView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PathView;
    iterator() = default;
    iterator(const Paths* paths, std::string_view name, std::size_t k) : paths_(paths), name_(name), k_(k) {}
    PathView operator*() const { return Range(*paths_, name_)[k_]; }
    iterator& operator++() {
      ++k_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++k_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.k_ == b.k_; }

   private:
    const Paths* paths_ = nullptr;
    std::string_view name_;
    std::size_t k_ = 0;
  };

  Range(const Paths& paths, std::string_view name) : paths_(&paths), name_(name) {}
  std::size_t size() const { return paths_->size(); }
  bool empty() const { return paths_->empty(); }
  PathView operator[](std::size_t k) const {
    if (k < paths_->own.size()) return {paths_->own[k].text, paths_->own[k].member};
    k -= paths_->own.size();
    const std::vector<Path>* shared = paths_->shared.get();
    if (shared != nullptr && k < shared->size()) return {(*shared)[k].text, (*shared)[k].member};
    return {name_, false};
  }
  PathView front() const { return (*this)[0]; }
  iterator begin() const { return {paths_, name_, 0}; }
  iterator end() const { return {paths_, name_, size()}; }

 private:
  const Paths* paths_;
  std::string_view name_;
};

inline Paths::Range Paths::in_order(std::string_view name) const { return Range(*this, name); }

inline bool Paths::any(bool member) const {
  if (!member && then_name) return true;
  const auto is = [&](const Path& p) { return p.member == member; };
  return std::any_of(own.begin(), own.end(), is) ||
         (shared && std::any_of(shared->begin(), shared->end(), is));
}

// A name that a class does not declare, left to its chain of bases: the
// language looks there before anything outside the class. The file follows
// the chain as far as it declares the classes; `base` is where it leaves the
// file (or runs in a cycle). What the name means outside the class, when no
// base declares it, is `outer` (a symbol of the file) or else `paths`.
struct Inherited {
  std::string base;  // the base name as written by the last class of the file the chain reads
  Paths paths;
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
