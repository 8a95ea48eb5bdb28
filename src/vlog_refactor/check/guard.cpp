#include "vlog_refactor/check/guard.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "support/unicode.h"
#include "tarvek_core/path.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/check/compiled_unread.h"
#include "vlog_refactor/check/missing_include.h"
#include "vlog_refactor/check/package_reach.h"
#include "vlog_refactor/check/redefined.h"
#include "vlog_refactor/check/unread.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/macro_invokers.h"
#include "vlog_refactor/scope/token_pasting.h"
#include "vlog_refactor/scope/word_index.h"
#include "vlog_semantic/external.h"

namespace vlog_refactor::check {

namespace {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using model::SymbolKind;
using scope::Analysis;
using scope::contains_word;
using scope::display;
using scope::FileText;
using scope::is_symbol;
using scope::Located;
using scope::macro_arguments;
using scope::MacroArguments;
using scope::Occurrences;
using scope::passes_through;
using scope::plain_name;
using scope::resolve_in;
using scope::Resolved;
using scope::Scope;
using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

bool contains(TextRange outer, TextRange inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

// The ranges an edit changes in one source, asked per identifier: sorted by
// start, with the greatest end up to each, so that a question costs a binary
// search however many ranges there are.
class Covered {
 public:
  Covered() = default;
  explicit Covered(std::vector<TextRange> ranges) : ranges_(std::move(ranges)) {
    std::sort(ranges_.begin(), ranges_.end(), [](TextRange a, TextRange b) { return a.start < b.start; });
    ends_.reserve(ranges_.size());
    for (const TextRange r : ranges_) ends_.push_back(ends_.empty() ? r.end : std::max(ends_.back(), r.end));
  }
  // Whether some range overlaps [start, end).
  bool overlaps(std::uint32_t start, std::uint32_t end) const {
    const auto before = std::lower_bound(ranges_.begin(), ranges_.end(), end,
                                         [](TextRange r, std::uint32_t at) { return r.start < at; });
    const std::size_t n = static_cast<std::size_t>(before - ranges_.begin());
    return n > 0 && ends_[n - 1] > start;
  }

 private:
  std::vector<TextRange> ranges_;
  std::vector<std::uint32_t> ends_;  // ends_[k]: the greatest end of ranges_[0..k]
};

// A symbol whose body holds the target, innermost first.
struct Container {
  SymbolKind kind;
  std::string name;
  TextRange name_range;
};

// Kinds whose declarations an end label closes.
bool labelled(SymbolKind kind) {
  return kind == SymbolKind::Module || kind == SymbolKind::Package || kind == SymbolKind::Function ||
         kind == SymbolKind::Task || kind == SymbolKind::Block || kind == SymbolKind::Class;
}

// Kinds of the definitions a design is built from (modules, interfaces and
// programs are all modules here): a name written after a dot is an instance,
// a member or a port, never one of them, unless the dot follows `$root`,
// after which a top-level instance takes its module's name, or a library's
// name in a configuration.
bool is_definition(SymbolKind kind) { return kind == SymbolKind::Module || kind == SymbolKind::Package; }

bool is_blank_or_continuation(std::string_view text, std::size_t p) {
  const char c = text[p];
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
         (c == '\\' && p + 1 < text.size() && (text[p + 1] == '\n' || text[p + 1] == '\r'));
}

// Whether the word at `at` of `text` stands right after a `.` or a `::`,
// blanks and line continuations between them; escaped (`.\en_i `) too,
// as the name it spells.
bool after_selector(std::string_view text, std::size_t at) {
  std::size_t p = at > 0 && text[at - 1] == '\\' ? at - 1 : at;
  while (p > 0 && is_blank_or_continuation(text, p - 1)) --p;
  return p > 0 && (text[p - 1] == '.' || (p > 1 && text[p - 1] == ':' && text[p - 2] == ':'));
}

// Whether `text` spells `word` right after a `.` or a `::`: a selection that
// may name a declaration far from where the text stands. A short word, which
// stands nearly everywhere, is looked for after each dot and colon instead.
bool selects(std::string_view text, std::string_view word) {
  if (word.size() > 3) {
    for (std::size_t at = scope::find_word(text, word); at != std::string_view::npos;
         at = scope::find_word(text, word, at + word.size())) {
      if (after_selector(text, at)) return true;
    }
    return false;
  }
  for (std::size_t at = text.find_first_of(".:"); at != std::string_view::npos;
       at = text.find_first_of(".:", at + 1)) {
    std::size_t p = at + 1;
    while (p < text.size() && is_blank_or_continuation(text, p)) ++p;
    if (p < text.size() && text[p] == '\\') ++p;
    const std::size_t end = p + word.size();
    if (text.substr(p, word.size()) == word &&
        (end >= text.size() || !vlog_parser::token::is_identifier_byte(text[end])) && after_selector(text, p))
      return true;
  }
  return false;
}

// Whether `text` spells `word` as a whole word other than as a member
// selection: right after a `.` that follows a name, an index or a call. A
// dot after anything else (`(`, `,`) may open a named connection, which
// counts.
bool spells_unselected(std::string_view text, std::string_view word) {
  const auto back_over_blanks = [&](std::size_t p) {
    while (p > 0 && is_blank_or_continuation(text, p - 1)) --p;
    return p;
  };
  for (std::size_t at = scope::find_word(text, word); at != std::string_view::npos;
       at = scope::find_word(text, word, at + word.size())) {
    const std::size_t dot = back_over_blanks(at);
    if (dot == 0 || text[dot - 1] != '.') return true;
    const std::size_t from = back_over_blanks(dot - 1);
    if (from == 0) return true;
    const char before = text[from - 1];
    if (!vlog_parser::token::is_identifier_byte(before) && before != ')' && before != ']') return true;
  }
  return false;
}

bool is_root(const Token& t) { return t.kind == TokenKind::SystemIdent && t.text == "$root"; }

// Taken by its text: a lexer that does not reserve the word gives an identifier.
bool spells_word(const Token& t, std::string_view word) {
  return (t.kind == TokenKind::Keyword || t.kind == TokenKind::Ident) && t.text == word;
}

// Kinds a named binding `.name(...)` can name.
bool bindable(SymbolKind kind) {
  return kind == SymbolKind::Port || kind == SymbolKind::Argument || kind == SymbolKind::Parameter;
}

// What a spelling of a name stands for.
struct Meaning {
  enum class Kind : std::uint8_t { Open, Target, Symbol, Elsewhere };
  Kind kind = Kind::Open;
  std::uint32_t source = 0;
  model::SymbolId symbol{};
};

// One source as the check reads it.
struct View {
  std::uint32_t source = 0;
  const TokenList* tokens = nullptr;  // null when the text does not lex
  const Analysis* analysis = nullptr;
  std::vector<std::uint32_t> references;                      // reference ids by range start
  std::vector<std::uint32_t> symbols;                         // symbol ids by name start
  std::vector<std::pair<TextRange, std::string_view>> binds;  // bind statements and what they bind into
  std::vector<TextRange> configs;  // configurations, whose `lib.cell` names a module after a dot
};

// A run of tokens being read: the file's own, or the lexed argument text of
// a macro invocation, whose names resolve where the invocation stands.
struct Run {
  View* view = nullptr;
  std::span<const Token> tokens;
  std::uint32_t base = 0;                // added to the tokens' offsets
  std::optional<std::uint32_t> call;     // the invocation's offset, inside macro arguments
  std::string_view macro;                // the invoked macro, inside its arguments
  const MacroArguments* args = nullptr;  // inside macro arguments
};

std::size_t opener(std::span<const Token> tokens, std::size_t closer) {
  const std::string_view close = tokens[closer].text;
  const std::string_view open = close == ")" ? "(" : close == "]" ? "[" : "{";
  int depth = 0;
  for (std::size_t j = closer + 1; j-- > 0;) {
    if (is_symbol(tokens[j], close)) ++depth;
    if (is_symbol(tokens[j], open) || (open == "{" && is_symbol(tokens[j], "'{"))) {
      if (--depth == 0) return j;
    }
  }
  return 0;
}

class Guard {
 public:
  // With `body`, `located` is a module, and the target a name declared anew
  // in its body.
  Guard(Scope& scope, const Located& located, const Changed& changed, bool body = false)
      : scope_(scope), name_(plain_name(located.name)), unread_(scope) {
    for (const auto& [source, ranges] : changed) changed_.emplace(source, Covered(ranges));
    describe(located, body);
  }

  std::vector<Place> run(std::span<const std::uint32_t> first);
  std::vector<Missing> missing();
  std::vector<std::uint32_t> candidates();
  std::vector<TextRange> argument_uses(std::uint32_t source, std::optional<std::string_view> other);

  // The target's definition as the index records it, for uses in other files.
  bool is_target(std::uint32_t source, model::SymbolId symbol) const {
    return source == file_ && symbol == symbol_;
  }
  bool is_target(const ws::Def& d) const {
    return scope_.file_ids()[file_] && d.file == *scope_.file_ids()[file_] && d.name_range == name_range_;
  }
  Meaning meaning_of_def(const ws::Def& d);
  // `ref`: the reference of `source` written so, where the name is one.
  // `above`: the name is written after `super.`.
  Meaning inherited(std::uint32_t source, const model::resolution::Inherited& from, std::string_view name,
                    std::optional<std::uint32_t> ref = std::nullopt, bool above = false);
  View& view(std::uint32_t source);
  const std::string& name() const { return name_; }

 private:
  void describe(const Located& located, bool body);
  void add_pasting_classes();
  void add_missing(std::uint32_t source, bool whole, bool every_arm, std::vector<Missing>& out);
  std::vector<Missing> compiled(bool& every_arm);
  void add_pasted(std::span<const std::uint32_t> pasted, std::vector<Missing>& out);
  void expanding_macros();
  void add_pasting();
  void scan(const Run& run);
  void scan_invocation(const Run& run, std::size_t i);
  void detached_arguments(const Run& run, const Token& use);
  void flag(const Run& run, std::uint32_t at);
  Meaning meaning(const Run& run, std::size_t i);
  bool could_refer(const Run& run, std::size_t i);
  bool named_binding_holds(const Run& run, std::size_t list);
  bool prefix_holds(const Run& run, std::size_t j);
  bool holds(std::uint32_t source, model::SymbolId symbol, int depth);
  bool type_holds(std::uint32_t source, model::SymbolId symbol, int depth);
  bool visible(const View& v, std::uint32_t offset);
  bool wholly_visible(std::uint32_t source) const;
  bool is_container_name(std::string_view name) const;
  std::optional<std::string_view> instance_module(const View& v, std::uint32_t name_start) const;
  std::optional<std::size_t> token_at(const View& v, std::uint32_t start) const;

  Scope& scope_;
  std::unordered_map<std::uint32_t, Covered> changed_;
  std::string name_;
  std::uint32_t file_ = 0;
  model::SymbolId symbol_{};
  SymbolKind kind_ = SymbolKind::Module;
  TextRange name_range_;
  TextRange scope_range_;
  bool root_ = false;
  bool in_class_ = false;
  bool local_ = false;  // nothing outside the target's file can name it
  std::vector<Container> containers_;
  // The files pasted into the target's scope, directly or not, as the scope
  // numbers them: the sources, then those outside the project.
  std::unordered_set<std::uint32_t> pasted_;
  std::vector<std::uint32_t> included_sources_;
  std::vector<std::uint32_t> included_outside_;
  std::unordered_set<std::string> expanding_;  // macros whose expansion spells the name
  // Of those, the macros whose expansion spells it after `.` or `::`: a
  // member, a path, a named connection or a package member, which can name
  // the target wherever the expansion stands.
  std::unordered_set<std::string> selecting_;
  std::vector<std::uint32_t> invoking_;  // the sources that spell one of expanding_, ascending
  // The macros that paste tokens, which may join the name from pieces; read
  // by the proof's run alone.
  std::unique_ptr<scope::TokenPasting> pasting_;
  std::unordered_map<std::uint32_t, std::unique_ptr<View>> views_;
  std::vector<Place> places_;
  Unread unread_;
  bool expand_ = false;           // the target was described for the proof
  bool body_ = false;             // the target is a name declared anew in a module's body
  bool beyond_packages_ = false;  // no text standing inside a package can name the target
};

void Guard::describe(const Located& located, bool body) {
  file_ = located.file;
  symbol_ = located.symbol;
  body_ = body;
  beyond_packages_ = beyond_packages(scope_, located, body);
  const Analysis* a = scope_.analysis(file_);
  if (!a || model::index(symbol_) >= a->semantics->symbols.size()) return;
  const auto& sem = *a->semantics;
  const model::Symbol& s = sem.symbol(symbol_);
  if (body && !s.body) return;
  const model::ScopeId where = body ? *s.body : s.scope;
  kind_ = s.kind;
  name_range_ = s.name_range;
  root_ = where == model::kRootScope;
  local_ = !body && scope_.is_local(located);
  scope_range_ = sem.scope(where).range;
  for (std::optional<model::ScopeId> id = where; id; id = sem.scope(*id).parent) {
    const model::Scope& sc = sem.scope(*id);
    if (sc.kind == model::ScopeKind::Class) in_class_ = true;
    if (!sc.owner) continue;
    const model::Symbol& owner = sem.symbol(*sc.owner);
    containers_.push_back({owner.kind, owner.name, owner.name_range});
  }
  // A package that exports the target's own package passes the name on to
  // whatever imports it, as if it held the target too.
  if (!containers_.empty() && containers_.front().kind == SymbolKind::Package) {
    for (const std::string_view p : scope_.index().exporters(containers_.front().name, s.name))
      containers_.push_back({SymbolKind::Package, std::string(p), {}});
  }
  if (root_) add_pasting_classes();
  if (!root_ && file_ < scope_.sources().size()) {
    // A header pasted into the target's scope pastes the headers it includes
    // there too, however deep.
    for (const std::uint32_t f : scope_.pasted_into(file_, scope_range_)) {
      if (f == file_) continue;
      pasted_.insert(f);
      (f < scope_.sources().size() ? included_sources_ : included_outside_).push_back(f);
    }
  }
  // Only the proof's run reads the macros that expand to the name, and
  // finding them reads every definition: left to run().
  expand_ = !body;
}

// A header included inside a class's or a package's body declares members
// of it at its top: the class or package, and what holds it, hold them.
void Guard::add_pasting_classes() {
  const std::string& name = scope_.cached(file_)->semantics->symbol(symbol_).name;
  for (const auto& [source, at] : scope_.pasting(file_)) {
    const Analysis* a = source < scope_.sources().size() ? scope_.analysis(source) : nullptr;
    if (!a) continue;
    const auto& sem = *a->semantics;
    bool in_class = false;
    bool held = false;
    for (std::optional<model::ScopeId> id = scope::scope_at(sem, at); id; id = sem.scope(*id).parent) {
      const model::Scope& sc = sem.scope(*id);
      in_class = in_class || sc.kind == model::ScopeKind::Class;
      held = held || in_class || sc.kind == model::ScopeKind::Package;
      if (!held || !sc.owner) continue;
      const model::Symbol& owner = sem.symbol(*sc.owner);
      containers_.push_back({owner.kind, owner.name, {}});
      // A package that exports it passes the name on, as for the package's own.
      if (owner.kind != SymbolKind::Package) continue;
      for (const std::string_view p : scope_.index().exporters(owner.name, name))
        containers_.push_back({SymbolKind::Package, std::string(p), {}});
    }
    in_class_ = in_class_ || in_class;
  }
}

// The macros whose definitions spell the name other than as one of their own
// parameters, and the macros whose definitions use those, so that each of
// their invocations stands for an occurrence of the name.
void Guard::expanding_macros() {
  using Define = vlog_parser::defines::Define;
  const ws::WorkspaceIndex& index = scope_.index();
  const scope::MacroIndex& macros = scope_.macros();
  const auto spells = [](const Define& d, std::string_view word) {
    if (contains_word(d.code(), word)) return true;
    return d.params && std::any_of(d.params->begin(), d.params->end(),
                                   [&](const std::string& p) { return contains_word(p, word); });
  };
  const auto own_param = [&](const Define& d) {
    if (!d.params) return false;
    return std::any_of(d.params->begin(), d.params->end(), [&](const std::string& p) {
      return p.starts_with(name_) && (p.size() == name_.size() || p[name_.size()] == ' ' ||
                                      p[name_.size()] == '=' || p[name_.size()] == '\t');
    });
  };
  // A local name's file invokes only the macros it defines, which invoke
  // none: only definitions under their names can expand there.
  std::unordered_set<std::string_view> own;
  if (local_) {
    const std::optional<ws::FileId> id = scope_.file_ids()[file_];
    if (id && ws::index(*id) < index.defines.size()) {
      for (const auto& d : index.defines[ws::index(*id)]) own.insert(d.name);
    }
  }
  const auto considered = [&](const Define& d) { return !local_ || own.contains(d.name); };
  // Only the definitions that spell the name as a word can; the index finds
  // them without reading the others.
  const std::span<const Define* const> spelling =
      scope::is_word(name_) ? macros.spelling(name_) : macros.all();
  const auto note = [&](const Define& d) {
    if (!considered(d) || d.undef || own_param(d) || !spells(d, name_)) return;
    expanding_.insert(d.name);
    if (selects(d.code(), name_) ||
        (d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [&](const std::string& p) { return selects(p, name_); })))
      selecting_.insert(d.name);
  };
  for (const Define* d : spelling) note(*d);
  // What the build defines before the sources expands wherever it is
  // invoked, as a source's own definition does.
  for (const Define& d : scope_.predefined()) note(d);
  // Each invocation of a macro of the set stands for an occurrence too
  // where another definition invokes it, along chains of any length: a
  // worklist over who invokes whom, never a walk on the call stack. A name
  // joined by pasting (`dv_``SEV_) invokes each defined one it may join into.
  scope::JoinedMacros reading(scope_);
  scope::MacroInvokers invokers(reading);
  if (!expanding_.empty()) {
    // Only definitions that hold a backtick can use another macro.
    for (const Define* d : macros.invoking()) {
      if (considered(*d) && !d->undef) invokers.add(*d);
    }
    for (const Define& d : scope_.predefined()) {
      if (considered(d) && !d.undef) invokers.add(d);
    }
  }
  const auto close = [&](std::unordered_set<std::string>& set) {
    std::vector<std::string> pending(set.begin(), set.end());
    scope::MacroInvokers::Walk walk;
    while (!pending.empty()) {
      const std::string m = std::move(pending.back());
      pending.pop_back();
      invokers.each_invoker(m, walk, [&](const Define& d) {
        if (set.insert(d.name).second) pending.push_back(d.name);
      });
    }
  };
  close(expanding_);
  close(selecting_);
}

View& Guard::view(std::uint32_t source) {
  auto& slot = views_[source];
  if (slot) return *slot;
  slot = std::make_unique<View>();
  View& v = *slot;
  v.source = source;
  v.tokens = scope_.tokens(source);
  v.analysis = scope_.analysis(source);
  if (v.analysis) {
    const auto& sem = *v.analysis->semantics;
    v.references.resize(sem.references.size());
    for (std::uint32_t k = 0; k < v.references.size(); ++k) v.references[k] = k;
    std::stable_sort(v.references.begin(), v.references.end(), [&](std::uint32_t a, std::uint32_t b) {
      return sem.references[a].range.start < sem.references[b].range.start;
    });
    v.symbols.resize(sem.symbols.size());
    for (std::uint32_t k = 0; k < v.symbols.size(); ++k) v.symbols[k] = k;
    std::stable_sort(v.symbols.begin(), v.symbols.end(), [&](std::uint32_t a, std::uint32_t b) {
      return sem.symbols[a].name_range.start < sem.symbols[b].name_range.start;
    });
  }
  if (v.tokens) {
    const auto& toks = *v.tokens;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      // `config name;` begins a configuration.
      if (spells_word(toks[i], "config") && i + 2 < toks.size() && toks[i + 1].kind == TokenKind::Ident &&
          is_symbol(toks[i + 2], ";")) {
        std::size_t end = i;
        while (end + 1 < toks.size() && !spells_word(toks[end], "endconfig")) ++end;
        v.configs.push_back({toks[i].start, toks[end].end});
        continue;
      }
      if (!spells_word(toks[i], "bind")) continue;
      std::size_t end = i;
      while (end + 1 < toks.size() && !is_symbol(toks[end], ";")) ++end;
      // A bind into an instance path (`bind top.u ...`) is taken as binding into anything.
      std::string_view into;
      if (i + 2 < toks.size() && toks[i + 1].kind == TokenKind::Ident && !is_symbol(toks[i + 2], ".")) {
        into = toks[i + 1].text;
      }
      v.binds.emplace_back(TextRange{toks[i].start, toks[end].end}, into);
    }
  }
  return v;
}

std::optional<std::size_t> Guard::token_at(const View& v, std::uint32_t start) const {
  if (!v.tokens) return std::nullopt;
  return scope::token_starting_at(*v.tokens, start);
}

Meaning Guard::meaning_of_def(const ws::Def& d) {
  if (is_target(d)) return {Meaning::Kind::Target, file_, symbol_};
  const auto& files = scope_.index().files;
  if (ws::index(d.file) >= files.size()) return {Meaning::Kind::Elsewhere};
  const std::optional<std::uint32_t> source = scope_.index_of(files[ws::index(d.file)]);
  if (!source) return {Meaning::Kind::Elsewhere};
  const View& v = view(*source);
  if (!v.analysis) return {Meaning::Kind::Elsewhere};
  const auto& symbols = v.analysis->semantics->symbols;
  const auto it =
      std::lower_bound(v.symbols.begin(), v.symbols.end(), d.name_range.start,
                       [&](std::uint32_t s, std::uint32_t at) { return symbols[s].name_range.start < at; });
  if (it == v.symbols.end() || symbols[*it].name_range.start != d.name_range.start)
    return {Meaning::Kind::Elsewhere};
  return {Meaning::Kind::Symbol, *source, model::SymbolId{*it}};
}

Meaning Guard::meaning(const Run& run, std::size_t i) {
  View& v = *run.view;
  if (!v.analysis) return {};
  const auto& sem = *v.analysis->semantics;
  const Token& t = run.tokens[i];
  const auto local = [&](model::SymbolId s) -> Meaning {
    if (is_target(v.source, s)) return {Meaning::Kind::Target, v.source, s};
    return {Meaning::Kind::Symbol, v.source, s};
  };
  // A declaration of the file's own in an arm the design leaves out leaves
  // the name to what it means around it.
  const auto own = [&](model::SymbolId s, TextRange use) -> Meaning {
    const scope::ArmBinding arms = scope_.arm_binding(v.source, s, use);
    if (arms.kind == scope::ArmBinding::Kind::Undecided) return {};
    if (arms.kind == scope::ArmBinding::Kind::Stands) return local(s);
    if (!arms.meant) return {Meaning::Kind::Elsewhere};
    if (is_target(arms.meant->first, arms.meant->second)) return {Meaning::Kind::Target, file_, symbol_};
    return {Meaning::Kind::Symbol, arms.meant->first, arms.meant->second};
  };
  const auto external = [&](const std::vector<ws::Def>& defs) -> Meaning {
    if (defs.empty()) return {};
    if (std::any_of(defs.begin(), defs.end(), [&](const ws::Def& d) { return is_target(d); }))
      return {Meaning::Kind::Target, file_, symbol_};
    if (defs.size() > 1) return {Meaning::Kind::Elsewhere};
    return meaning_of_def(defs.front());
  };
  if (run.call) {
    if (!scope::is_selected(run.tokens, i)) {
      const auto nearest =
          scope_.nearest_local(v.source, scope::scope_at(sem, *run.call), *run.call, plain_name(t.text));
      if (nearest && nearest->declared.first == v.source)
        return own(nearest->declared.second, {run.base + t.start, run.base + t.end});
      if (nearest && is_target(nearest->declared.first, nearest->declared.second))
        return {Meaning::Kind::Target, file_, symbol_};
      if (nearest) return {Meaning::Kind::Symbol, nearest->declared.first, nearest->declared.second};
    }
    const Resolved r = scope::resolve_argument(sem, scope_.index(), run.tokens, i, *run.call);
    if (r.local && !scope::is_selected(run.tokens, i))
      return own(*r.local, {run.base + t.start, run.base + t.end});
    if (r.local) return local(*r.local);
    if (r.inherited && r.inherited->from)
      return inherited(v.source, *r.inherited, plain_name(t.text), std::nullopt, r.above);
    return external(r.defs);
  }
  const std::uint32_t at = run.base + t.start;
  // The first reference that starts at the token.
  auto it =
      std::lower_bound(v.references.begin(), v.references.end(), at,
                       [&](std::uint32_t k, std::uint32_t x) { return sem.references[k].range.start < x; });
  if (it != v.references.end() && sem.references[*it].range.start == at) {
    const model::Reference& ref = sem.references[*it];
    if (const auto hidden = scope_.hidden_by_pasted(v.source, *it)) {
      if (is_target(hidden->first, hidden->second)) return {Meaning::Kind::Target, file_, symbol_};
      return {Meaning::Kind::Symbol, hidden->first, hidden->second};
    }
    if (const auto* l = std::get_if<model::resolution::Local>(&ref.resolution))
      return own(l->symbol, ref.range);
    if (std::holds_alternative<model::resolution::Paths>(ref.resolution)) {
      const ws::ExternalTarget* target = v.analysis->externals.get(model::ReferenceId{*it});
      if (!target) return {};
      if (const auto* one = std::get_if<ws::target::Single>(target)) return external({one->def});
      if (const auto* several = std::get_if<ws::target::Multiple>(target)) return external(several->defs);
    }
    if (const auto* inh = std::get_if<model::resolution::Inherited>(&ref.resolution); inh && inh->from)
      return inherited(v.source, *inh, ref.name, *it);
    // What neither the analysis nor the index answers may be declared at the
    // top of a header pasted into a class or a package around it.
    if (std::holds_alternative<model::resolution::Inherited>(ref.resolution)) return {};
    if (const auto pasted = scope_.pasted_declaration(v.source, *it)) {
      if (is_target(pasted->first, pasted->second)) return {Meaning::Kind::Target, file_, symbol_};
      return {Meaning::Kind::Symbol, pasted->first, pasted->second};
    }
    return {};
  }
  auto s = std::lower_bound(v.symbols.begin(), v.symbols.end(), at, [&](std::uint32_t k, std::uint32_t x) {
    return sem.symbols[k].name_range.start < x;
  });
  if (s != v.symbols.end() && sem.symbols[*s].name_range.start == at) return local(model::SymbolId{*s});
  return {};
}

// A name left to the bases of its class: what the chain leads to, else what
// the name means outside the class; open where a base cannot be followed.
Meaning Guard::inherited(std::uint32_t source, const model::resolution::Inherited& from,
                         std::string_view name, std::optional<std::uint32_t> ref, bool above) {
  const Scope::ClassBody cls(source, *from.from);
  const auto member = ref     ? scope_.member_seen(source, *ref, cls)
                      : above ? scope_.member_above(cls, name)
                              : scope_.member_in(cls, name);
  if (!member) return {};
  std::optional<Scope::Declared> found = *member;
  if (!found && from.outer) found = Scope::Declared(source, *from.outer);
  if (!found) {
    const ws::ExternalTarget t = ws::follow_paths(scope_.index(), name, from.paths);
    if (const auto* one = std::get_if<ws::target::Single>(&t)) return meaning_of_def(one->def);
    if (const auto* several = std::get_if<ws::target::Multiple>(&t)) {
      if (std::any_of(several->defs.begin(), several->defs.end(),
                      [&](const ws::Def& d) { return is_target(d); }))
        return {Meaning::Kind::Target, file_, symbol_};
      return {Meaning::Kind::Elsewhere};
    }
    return {};
  }
  if (is_target(found->first, found->second)) return {Meaning::Kind::Target, found->first, found->second};
  return {Meaning::Kind::Symbol, found->first, found->second};
}

bool Guard::is_container_name(std::string_view name) const {
  return std::any_of(containers_.begin(), containers_.end(),
                     [&](const Container& c) { return c.name == name; });
}

// The module an instance declared at `name_start` instantiates: the first
// name of its statement, found walking back over parameter values,
// dimensions and the instances before it.
std::optional<std::string_view> Guard::instance_module(const View& v, std::uint32_t name_start) const {
  const std::optional<std::size_t> at = token_at(v, name_start);
  if (!at) return std::nullopt;
  const auto toks = v.tokens->tokens();
  std::optional<std::string_view> first;
  for (std::size_t j = *at; j-- > 0;) {
    const Token& t = toks[j];
    if (is_symbol(t, ")") || is_symbol(t, "]")) {
      j = opener(toks, j);
    } else if (t.kind == TokenKind::Ident) {
      first = t.text;
    } else if (!is_symbol(t, ",") && !is_symbol(t, "#")) {
      break;
    }
  }
  if (first && first->starts_with("`")) return std::nullopt;
  return first;
}

bool Guard::visible(const View& v, std::uint32_t offset) {
  if (root_) return true;
  if (v.source == file_) {
    if (scope_range_.start <= offset && offset < scope_range_.end) return true;
    if (in_class_) return true;  // methods defined out of the class body
  } else if (wholly_visible(v.source)) {
    return true;
  }
  for (const auto& [range, into] : v.binds) {
    if (range.start <= offset && offset < range.end && (into.empty() || is_container_name(into))) return true;
  }
  return false;
}

// Whether the whole text of a source other than the target's sees it: a
// header pasted into its scope, or a text that names a package or class
// holding it.
bool Guard::wholly_visible(std::uint32_t source) const {
  const std::string_view text = scope_.sources()[source].text;
  for (const Container& c : containers_) {
    if ((c.kind == SymbolKind::Package || c.kind == SymbolKind::Class) && contains_word(text, c.name))
      return true;
  }
  return pasted_.contains(source);
}

// The declared words of a declaration's type: the tokens of its range before
// its name, or, for a declarator whose range starts at its name, the tokens
// of its statement before it.
bool Guard::type_holds(std::uint32_t source, model::SymbolId symbol, int depth) {
  View& v = view(source);
  if (!v.tokens || !v.analysis) return true;
  const model::Symbol& s = v.analysis->semantics->symbol(symbol);
  const auto toks = v.tokens->tokens();
  std::optional<std::size_t> name = token_at(v, s.name_range.start);
  if (!name) return true;
  std::size_t from = *name;
  if (s.range.start < s.name_range.start) {
    while (from > 0 && toks[from - 1].start >= s.range.start) --from;
  } else {
    for (std::size_t steps = 0; from > 0 && steps < 64; ++steps) {
      const Token& t = toks[from - 1];
      if (is_symbol(t, ";") || is_symbol(t, "(") || t.kind == TokenKind::Directive ||
          t.kind == TokenKind::Attribute)
        break;
      if (t.kind == TokenKind::Keyword &&
          (t.text == "begin" || t.text == "end" || t.text == "fork" || t.text.starts_with("join") ||
           t.text == "generate" || t.text == "else" || t.text == "endgenerate"))
        break;
      if (is_symbol(t, ")") || is_symbol(t, "]")) {
        from = opener(toks, from - 1);
        continue;
      }
      --from;
    }
    // A `foreach` variable is a key of the array it walks, of whatever type
    // indexes it: one the analysis knows gave its members their uses already.
    if (from >= 2 && is_symbol(toks[from - 1], "(") && toks[from - 2].kind == TokenKind::Keyword &&
        toks[from - 2].text == "foreach")
      return true;
  }
  for (std::size_t k = from; k < *name; ++k) {
    const Token& t = toks[k];
    // A type parameter may be any type.
    if (t.kind == TokenKind::Keyword && (t.text == "interface" || t.text == "type")) return true;
    if (t.kind != TokenKind::Ident) continue;
    if (t.is_macro() || is_container_name(plain_name(t.text))) return true;
    if (depth >= 4) continue;
    const Run run{&v, toks, 0, std::nullopt, {}, nullptr};
    const Meaning m = meaning(run, k);
    // A type the analysis cannot find, or finds more than once, may be or
    // extend anything.
    if (m.kind == Meaning::Kind::Open || m.kind == Meaning::Kind::Elsewhere) return true;
    if (m.kind == Meaning::Kind::Symbol && holds(m.source, m.symbol, depth + 1)) return true;
  }
  return false;
}

// Whether a member or path `x.name` whose prefix `x` is `symbol` could reach
// the target.
bool Guard::holds(std::uint32_t source, model::SymbolId symbol, int depth) {
  if (depth > 4) return true;
  View& v = view(source);
  if (!v.analysis) return true;
  const auto& sem = *v.analysis->semantics;
  const model::Symbol& s = sem.symbol(symbol);
  for (const Container& c : containers_) {
    if (source == file_ && s.name_range == c.name_range) return true;
    if (s.name == c.name && (s.kind == SymbolKind::Module || s.kind == SymbolKind::Package ||
                             s.kind == SymbolKind::Class || s.kind == SymbolKind::Type))
      return true;
  }
  if (source == file_ && contains(s.range, name_range_)) return true;
  switch (s.kind) {
    case SymbolKind::Instance: {
      const auto module = instance_module(v, s.name_range.start);
      return !module || is_container_name(*module);
    }
    case SymbolKind::Port:
    case SymbolKind::Net:
    case SymbolKind::Variable:
    case SymbolKind::Argument:
    case SymbolKind::Parameter:
    case SymbolKind::StructMember:
    case SymbolKind::Type:
      return type_holds(source, symbol, depth);
    case SymbolKind::Class: {
      if (!s.body) return true;
      const auto& base = sem.scope(*s.body).base;
      if (!base) return false;
      if (is_container_name(*base)) return true;
      // The base is named where the class stands, not inside it.
      const Resolved r = resolve_in(sem, scope_.index(), s.scope, *base);
      if (r.local) return holds(source, *r.local, depth + 1);
      if (r.defs.size() == 1) {
        const Meaning m = meaning_of_def(r.defs.front());
        return m.kind != Meaning::Kind::Symbol || holds(m.source, m.symbol, depth + 1);
      }
      return !r.defs.empty();
    }
    default:
      return false;
  }
}

// `x.name`, `x[i].name` or `x::name`, with `j` the token before the dot.
bool Guard::prefix_holds(const Run& run, std::size_t j) {
  for (;;) {
    const Token& t = run.tokens[j];
    if (is_symbol(t, "]")) {
      j = opener(run.tokens, j);
      if (j == 0) return true;
      --j;
      continue;
    }
    if (t.kind == TokenKind::Keyword && (t.text == "this" || t.text == "super")) return in_class_;
    if (t.kind != TokenKind::Ident || t.is_macro()) return true;
    const Meaning m = meaning(run, j);
    if (m.kind != Meaning::Kind::Symbol) return true;
    return holds(m.source, m.symbol, 0);
  }
}

// `.name(...)` in the list opened before token `list`: a port, parameter or
// argument of whatever the list belongs to.
bool Guard::named_binding_holds(const Run& run, std::size_t list) {
  if (!bindable(kind_)) return false;
  std::size_t j = list;
  while (!is_symbol(run.tokens[j], "(")) {
    if (j == 0) return true;
    const Token& t = run.tokens[j];
    if (is_symbol(t, ")") || is_symbol(t, "]") || is_symbol(t, "}")) j = opener(run.tokens, j);
    if (j == 0) return true;
    --j;
  }
  // The subroutine or instance before the list, and the module before an instance.
  std::size_t k = j;
  bool named = false;
  for (int names = 0; k-- > 0 && names < 2;) {
    const Token& t = run.tokens[k];
    if (t.kind == TokenKind::Ident) {
      if (t.is_macro() || is_container_name(plain_name(t.text))) return true;
      named = true;
      ++names;
    } else if (is_symbol(t, ")")) {
      k = opener(run.tokens, k);
    } else if (!is_symbol(t, "#")) {
      break;
    }
  }
  return !named;
}

bool in_config(const View& v, std::uint32_t offset) {
  return std::any_of(v.configs.begin(), v.configs.end(),
                     [&](TextRange r) { return r.start <= offset && offset < r.end; });
}

bool Guard::could_refer(const Run& run, std::size_t i) {
  const auto toks = run.tokens;
  if (i > 0 && (is_symbol(toks[i - 1], ".") || is_symbol(toks[i - 1], "::"))) {
    if (is_symbol(toks[i - 1], ".") && is_definition(kind_) &&
        !in_config(*run.view, run.base + toks[i].start))
      return i >= 2 && is_root(toks[i - 2]);
    if (i < 2) return true;
    std::size_t j = i - 2;
    if (is_symbol(toks[i - 1], ".")) {
      while (j > 0 && toks[j].kind == TokenKind::Attribute) --j;
      if (is_symbol(toks[j], "(") || is_symbol(toks[j], ",")) return named_binding_holds(run, j);
    }
    return prefix_holds(run, j);
  }
  if (i >= 2 && is_symbol(toks[i - 1], ":") && toks[i - 2].kind == TokenKind::Keyword &&
      (toks[i - 2].text.starts_with("end") || toks[i - 2].text.starts_with("join"))) {
    return labelled(kind_);
  }
  const std::uint32_t at = run.call ? *run.call : run.base + toks[i].start;
  return visible(*run.view, at);
}

// A place at offset `at`: where the name is written, so that a place in the
// arguments of an invocation that spans lines names the line that holds it.
void Guard::flag(const Run& run, std::uint32_t at) {
  const View& v = *run.view;
  const std::uint32_t line = v.tokens ? v.tokens->line_index().line_col(at).first : 1;
  places_.push_back({v.source, at, line, std::string(run.macro)});
}

void Guard::scan_invocation(const Run& run, std::size_t i) {
  const Token& use = run.tokens[i];
  const std::uint32_t at = run.call ? *run.call : run.base + use.start;
  const std::string_view macro = vlog_parser::defines::directive_word(use.text);
  const std::string called(macro);
  // The file's text from the invocation on: its arguments may stand on the
  // lines below, which its token does not hold.
  const std::string_view invocation = scope_.sources()[run.view->source].text.substr(run.base + use.start);
  if ((expanding_.contains(called) && (selecting_.contains(called) || visible(*run.view, at))) ||
      (pasting_ && pasting_->may_write(invocation, name_) &&
       (visible(*run.view, at) || pasting_->may_select(invocation)))) {
    const Run here{run.view, run.tokens, run.base, at, macro, nullptr};
    flag(here, run.base + use.start);
    return;
  }
  if (!use.has_macro_args()) {
    if (run.args == nullptr) detached_arguments(run, use);
    return;
  }
  if (!contains_word(use.text.substr(use.text.find('(')), name_)) return;
  Token shifted = use;
  shifted.start = run.base + use.start;
  shifted.end = run.base + use.end;
  const std::optional<MacroArguments> args = macro_arguments(shifted);
  if (!args) {
    if (visible(*run.view, at)) {
      const std::size_t written = scope::find_word(use.text, name_, use.text.find('('));
      const std::uint32_t into = written == std::string_view::npos ? 0 : static_cast<std::uint32_t>(written);
      flag(Run{run.view, run.tokens, run.base, at, macro, nullptr}, run.base + use.start + into);
    }
    return;
  }
  scan(Run{run.view, args->tokens.tokens(), args->base, at, args->macro, &*args});
}

// An argument list that blanks, line breaks or comments set apart from the
// name of a macro that takes parameters is its arguments to a compiler,
// while the token holds the name alone, so the analysis reads what the list
// spells as code of the file. An edit there changes an argument whose way
// through the macro (pasted, quoted, written after a dot) tarvek has not
// read: a place.
void Guard::detached_arguments(const Run& run, const Token& use) {
  const std::string_view text = scope_.sources()[run.view->source].text;
  if (use.start >= text.size()) return;
  const std::string_view invocation = vlog_parser::macro_text::invocation_extent(text.substr(use.start));
  if (invocation.size() <= use.text.size() || invocation.back() != ')') return;
  const std::string_view macro = vlog_parser::defines::directive_word(use.text);
  const auto named = scope_.macros().named(macro);
  if (std::none_of(named.begin(), named.end(), [](const auto* d) { return !d->undef && d->params; })) return;
  const auto changed = changed_.find(run.view->source);
  if (changed == changed_.end()) return;
  for (std::size_t at = scope::find_word(invocation, name_, use.text.size()); at != std::string_view::npos;
       at = scope::find_word(invocation, name_, at + name_.size())) {
    const std::uint32_t start = use.start + static_cast<std::uint32_t>(at);
    if (!changed->second.overlaps(start, start + static_cast<std::uint32_t>(name_.size()))) continue;
    flag(Run{run.view, run.tokens, run.base, use.start, macro, nullptr}, start);
  }
}

void Guard::scan(const Run& run) {
  const auto changed = changed_.find(run.view->source);
  static const Covered kNothing;
  const Covered& covered = changed == changed_.end() ? kNothing : changed->second;
  for (std::size_t i = 0; i < run.tokens.size(); ++i) {
    const Token& t = run.tokens[i];
    if (t.kind != TokenKind::Ident) continue;
    if (t.is_macro()) {
      scan_invocation(run, i);
      continue;
    }
    if (plain_name(t.text) != name_) continue;
    if (covered.overlaps(run.base + t.start, run.base + t.end)) continue;
    const Meaning m = meaning(run, i);
    if (m.kind == Meaning::Kind::Target || (m.kind == Meaning::Kind::Open && could_refer(run, i)))
      flag(run, run.base + t.start);
  }
}

// The sources that can hold a place: the target's file alone for a local
// name; else those that invoke a macro whose expansion spells the name, and
// those that spell the name where it may reach the target. That is anywhere
// for a name declared at the top of a file; for one declared inside a module,
// a subroutine or a block, only after a `.` or `::`, in a file with a bind,
// in a header pasted into its scope or where a package or class that holds it
// is named, so that the many files of a project that merely spell a common
// name are never analysed; and those that do not lex, whose spellings cannot
// be told apart. Which texts spell the name after a dot, and which do not
// lex, is kept per text in the cache, so a later operation reads only the
// changed ones.
std::vector<std::uint32_t> Guard::candidates() {
  if (local_) {
    if (file_ < scope_.sources().size()) return {file_};
    return {};
  }
  const auto add = [](std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
  };
  std::vector<std::uint32_t> out;
  if (root_) {
    out = scope_.holding(name_);
  } else {
    const std::string word = name_;
    out = scope_.passing(
        fmt::format("spells {} after a dot", word),
        [word](std::string_view text) { return selects(text, word); }, scope_.pool());
    if (file_ < scope_.sources().size()) out.push_back(file_);
    // A text that does not lex cannot be read, so a spelling there may name anything.
    add(out,
        scope_.passing(
            "does not lex", [](std::string_view text) { return !vlog_parser::lexer::tokenize(text).ok(); },
            scope_.pool()));
    add(out, scope_.holding("bind"));
    for (const Container& c : containers_) {
      if (c.kind == SymbolKind::Package || c.kind == SymbolKind::Class) add(out, scope_.holding(c.name));
    }
    add(out, included_sources_);
  }
  add(out, invoking_);
  // An edited file may hold an argument list set apart from its macro's
  // name, whose edit only its invocation shows (detached_arguments).
  for (const auto& [source, covered] : changed_) {
    if (source < scope_.sources().size()) out.push_back(source);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A macro that pastes tokens may join the name from pieces that spell it
// nowhere (`CAT(le, af) for `leaf`, and `ID(le``af) where the argument
// pastes): the sources that invoke one so are read too, found by their
// tokens before any is analysed.
void Guard::add_pasting() {
  pasting_ = std::make_unique<scope::TokenPasting>(scope_);
  std::vector<std::uint32_t> more;
  for (const std::uint32_t source : pasting_->sources()) {
    const TokenList* tokens = scope_.tokens(source);
    if (tokens == nullptr) continue;
    const std::string_view text = scope_.sources()[source].text;
    if (std::any_of(tokens->begin(), tokens->end(), [&](const Token& t) {
          return t.is_macro() && pasting_->may_write(text.substr(t.start), name_);
        }))
      more.push_back(source);
  }
  if (more.empty()) return;
  invoking_.insert(invoking_.end(), more.begin(), more.end());
  std::sort(invoking_.begin(), invoking_.end());
  invoking_.erase(std::unique(invoking_.begin(), invoking_.end()), invoking_.end());
}

std::vector<Place> Guard::run(std::span<const std::uint32_t> first) {
  if (expand_) expanding_macros();
  const auto sources = scope_.sources();
  // Chains of generated macros hold thousands: the texts that spell one are
  // found in one pass over the index of words, not one per macro.
  if (!expanding_.empty()) {
    const std::vector<std::string> words(expanding_.begin(), expanding_.end());
    invoking_ = scope_.holding_any(words);
  }
  if (expand_) add_pasting();
  for (const std::uint32_t source : candidates()) {
    const std::string_view text = sources[source].text;
    const bool named = text.find(name_) != std::string_view::npos;
    const bool invokes = std::binary_search(invoking_.begin(), invoking_.end(), source);
    if (!named && !invokes) continue;
    View& v = view(source);
    if (!v.tokens) {
      if (contains_word(text, name_)) places_.push_back({source, 0, 1, {}});  // cannot be read: may name it
      continue;
    }
    scan(Run{&v, v.tokens->tokens(), 0, std::nullopt, {}, nullptr});
  }
  const auto rank = [&](std::uint32_t source) {
    const auto it = std::find(first.begin(), first.end(), source);
    return it == first.end() ? first.size() + source : static_cast<std::size_t>(it - first.begin());
  };
  std::stable_sort(places_.begin(), places_.end(), [&](const Place& a, const Place& b) {
    const std::size_t ra = rank(a.source);
    const std::size_t rb = rank(b.source);
    return ra != rb ? ra < rb : a.offset < b.offset;
  });
  // Names of one invocation on one line are one place to look at.
  places_.erase(std::unique(places_.begin(), places_.end(),
                            [](const Place& a, const Place& b) {
                              return a == b || (!a.macro.empty() && a.source == b.source &&
                                                a.line == b.line && a.macro == b.macro);
                            }),
                places_.end());
  return std::move(places_);
}

// The texts tarvek did not find where the target is visible: in its scope,
// the headers pasted there, the texts that name a package or class holding
// it, and the binds into its module. Then, for a name such a text could
// write wherever it stands, those anywhere in the design.
std::vector<Missing> Guard::missing() {
  std::vector<Missing> out;
  if (local_ || file_ >= scope_.sources().size()) return out;
  bool every_arm = false;
  std::vector<Missing> anywhere = compiled(every_arm);
  if (!root_ && scope_range_.end != 0) {
    std::vector<std::uint32_t> read{file_};
    read.insert(read.end(), included_sources_.begin(), included_sources_.end());
    for (const Container& c : containers_) {
      if (c.kind != SymbolKind::Package && c.kind != SymbolKind::Class) continue;
      const std::vector<std::uint32_t> naming = scope_.holding(c.name);
      read.insert(read.end(), naming.begin(), naming.end());
    }
    const std::vector<std::uint32_t> binding = scope_.holding("bind");
    read.insert(read.end(), binding.begin(), binding.end());
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    for (const std::uint32_t source : read) {
      const std::string_view text = scope_.sources()[source].text;
      if (text.find('`') == std::string_view::npos) continue;
      const bool whole = (source == file_ && in_class_) || (source != file_ && wholly_visible(source));
      if (!whole && source != file_ && !contains_word(text, "bind")) continue;
      add_missing(source, whole, every_arm, out);
    }
    // The headers outside the project pasted into the target's scope are
    // pasted whole: every invocation and include there stands where the
    // target is visible.
    add_pasted(included_outside_, out);
  }
  for (Missing& m : anywhere) {
    const bool known = std::any_of(out.begin(), out.end(), [&](const Missing& o) {
      return o.source == m.source && o.offset == m.offset;
    });
    if (!known) out.push_back(std::move(m));
  }
  return out;
}

// A text tarvek did not find may write a hierarchical path that reaches any
// instance (`u_leaf.en_i`, from beside the module's parent as well as from
// above it), an instance of any module, any name a package or the
// compilation unit declares, or a member of any class through a handle it
// names (`h.data`, whatever type `h` has there), wherever the design
// compiles it. Only a name its own file's automatic code sees is out of its
// reach, and, from inside a package, whatever a module alone holds
// (package_reach.h). Such a text may still define or undefine any macro for
// the text after it, so where one inside a package is passed over, no arm
// that the project's defines leave out is taken for left out (`every_arm`),
// and a macro invoked after it is as unread as it (redefined.h), wherever
// the rules of what it may spell let the invocation stand; so is one invoked
// after a macro whose code writes its definition.
std::vector<Missing> Guard::compiled(bool& every_arm) {
  std::vector<Missing> out = compiled_unread(scope_, unread_);
  std::vector<Missing> passed;
  std::optional<PackageReach> reach;
  const auto in_package = [&](const Missing& m) { return reach->stands_in(m.source, m.offset); };
  if (beyond_packages_) {
    reach.emplace(scope_);
    if (std::any_of(out.begin(), out.end(), in_package)) {
      every_arm = true;
      out = compiled_unread(scope_, unread_, true);
      const auto inside =
          std::stable_partition(out.begin(), out.end(), [&](const Missing& m) { return !in_package(m); });
      passed.assign(std::make_move_iterator(inside), std::make_move_iterator(out.end()));
      out.erase(inside, out.end());
    }
  }
  // Where a text refuses already, what it may redefine adds no reason.
  if (!out.empty()) return out;
  out = redefined_invocations(scope_, passed, every_arm);
  if (reach) std::erase_if(out, in_package);
  return out;
}

// The headers outside the project in `pasted`, which hold those they
// include, are pasted whole where their include directives stand: every
// text there that tarvek did not find counts. Their places count on from
// the sources, as in outside_places.
void Guard::add_pasted(std::span<const std::uint32_t> pasted, std::vector<Missing>& out) {
  for (const std::uint32_t s : pasted) {
    const TokenList* tokens = scope_.file_tokens(s);
    if (!tokens) continue;
    for (const Token& t : *tokens) {
      if (std::optional<Missing> m = unread_.missing_at(t)) {
        m->source = s;
        m->line = tokens->line_index().line_col(t.start).first;
        out.push_back(std::move(*m));
      }
    }
  }
}

// The invocations and includes of one source that paste a text tarvek did
// not find where the target is visible (everywhere in it, when `whole`), in
// the arms the design may compile (in every arm, with `every_arm`).
void Guard::add_missing(std::uint32_t source, bool whole, bool every_arm, std::vector<Missing>& out) {
  const TokenList* tokens = scope_.tokens(source);
  if (!tokens) return;
  std::optional<scope::Arms> arms;  // read at the first missing text
  for (const Token& t : *tokens) {
    if (!t.is_macro() && !scope::is_include(t)) continue;
    if (!whole && !visible(view(source), t.start)) continue;
    if (std::optional<Missing> m = unread_.missing_at(t)) {
      if (!arms && !every_arm) arms.emplace(scope_.arms(source, tokens->tokens()));
      if (arms && arms->at(t.start).arm == scope::Arm::Inactive) continue;
      m->source = source;
      m->line = tokens->line_index().line_col(t.start).first;
      out.push_back(std::move(*m));
    }
  }
}

std::vector<TextRange> Guard::argument_uses(std::uint32_t source, std::optional<std::string_view> other) {
  std::vector<TextRange> out;
  if (source >= scope_.sources().size()) return out;
  const std::string_view text = scope_.sources()[source].text;
  if (text.find('`') == std::string_view::npos || text.find(name_) == std::string_view::npos) return out;
  const auto spelled = [&](const Token& use) {
    return use.has_macro_args() && contains_word(use.text.substr(use.text.find('(')), name_);
  };
  // Most files that spell the name hand it to no macro: their view, which
  // orders every reference and symbol of the file, is made only for those
  // that do. A module's references over bench_project's 4,000 files, warm:
  // 2.4 ms, where this and the search of every text for a file name in
  // `including` cost 15 ms.
  const TokenList* tokens = scope_.tokens(source);
  if (tokens == nullptr || std::none_of(tokens->begin(), tokens->end(), spelled)) return out;
  View& v = view(source);
  if (!v.tokens) return out;
  for (const Token& use : *v.tokens) {
    if (!spelled(use)) continue;
    const std::optional<MacroArguments> args = macro_arguments(use);
    if (!args) continue;
    const Run run{&v, args->tokens.tokens(), args->base, use.start, args->macro, &*args};
    for (std::size_t k = 0; k < run.tokens.size(); ++k) {
      const Token& t = run.tokens[k];
      if (t.kind != TokenKind::Ident || plain_name(t.text) != name_) continue;
      if (meaning(run, k).kind != Meaning::Kind::Target) continue;
      if (other) {
        const ws::WorkspaceIndex& index = scope_.index();
        if (!passes_through(index, args->macro, args->argument[k], name_) ||
            !passes_through(index, args->macro, args->argument[k], plain_name(*other)))
          continue;
      }
      out.push_back({args->base + t.start, args->base + t.end});
    }
  }
  return out;
}

}  // namespace

void add_argument_uses(Scope& scope, const Located& target, Occurrences& occurrences,
                       std::optional<std::string_view> new_name) {
  const Changed none;
  Guard guard(scope, target, none);
  for (auto& [source, ranges] : occurrences) {
    const std::vector<TextRange> found = guard.argument_uses(source, new_name);
    ranges.insert(ranges.end(), found.begin(), found.end());
  }
}

std::vector<Place> unsafe_places(Scope& scope, const Located& target, const Changed& changed,
                                 std::span<const std::uint32_t> first) {
  return Guard(scope, target, changed).run(first);
}

std::vector<Missing> missing_texts(Scope& scope, const Located& target) {
  const Changed none;
  return Guard(scope, target, none).missing();
}

std::vector<Missing> missing_in_body(Scope& scope, const Located& module) {
  const Changed none;
  return Guard(scope, module, none, true).missing();
}

namespace {

// "cnt.sv:3": a place of a file of the scope, one past the sources in its
// outside files, counted on from them.
std::string shown_place(const Scope& scope, std::uint32_t source, std::uint32_t line) {
  const std::span<const FileText> sources = scope.sources();
  const std::span<const FileText> outside = scope.outside();
  const std::size_t past = source - std::min<std::size_t>(source, sources.size());
  const std::string file = source < sources.size() ? display(sources[source].path)
                           : past < outside.size() ? display(outside[past].path)
                                                   : "?";
  return fmt::format("{}:{}", file, line);
}

// "the macro `FF` at cnt.sv:3, whose definition tarvek did not find", and
// how a file list lets tarvek read it, for a text tarvek did not find at
// `at` ("cnt.sv:3"); `more` is put before the hint.
std::pair<std::string, std::string> unread_text(Scope& scope, std::uint32_t source, const std::string& at,
                                                std::string_view name, std::string_view through,
                                                bool header) {
  if (header) {
    return {fmt::format("the header `{}` included at {}, which tarvek did not find", name, at),
            "; a file list (`filelist`) whose `+incdir+` folders hold that header lets tarvek read it"};
  }
  std::string text =
      through.empty()
          ? fmt::format("the macro `{}` at {}, whose definition tarvek did not find", name, at)
          : fmt::format("the macro `{}` at {}, which invokes `{}`, whose definition tarvek did not find",
                        through, at, name);
  // A header missing where the macro is invoked most likely defines it;
  // without one, the build may.
  Unread unread(scope);
  if (const std::optional<Missing> included = missing_include(scope, unread, source)) {
    return {std::move(text),
            fmt::format(
                "; a file list (`filelist`) whose `+incdir+` folders hold the header `{}` included at {}, "
                "or that names the file defining the macro, lets tarvek read it",
                included->name, shown_place(scope, included->source, included->line))};
  }
  return {
      std::move(text),
      "; a file list (`filelist`) that names the file defining it, whose `+incdir+` folders hold the header "
      "that does, or that defines it with `+define+`, lets tarvek read it"};
}

}  // namespace

std::string describe_missing(Scope& scope, std::span<const Missing> missing) {
  const auto where = [&](std::uint32_t source, std::uint32_t line) {
    return shown_place(scope, source, line);
  };
  // A macro is named before a header: it is what writes the text, and a
  // header missing where it is invoked is most likely where it is defined.
  const auto is_macro = [](const Missing& m) { return !m.header; };
  const auto macro = std::find_if(missing.begin(), missing.end(), is_macro);
  const Missing& m = macro != missing.end() ? *macro : missing.front();
  std::string out;
  std::string hint;
  if (const std::optional<Redefiner>& r = m.redefined_by) {
    std::string by;
    if (r->writer) {
      by = fmt::format("the macro `{}` at {}, which writes `define or `undef where it is invoked", r->name,
                       where(r->source, r->line));
    } else {
      std::tie(by, hint) =
          unread_text(scope, r->source, where(r->source, r->line), r->name, r->through, r->header);
    }
    out = fmt::format("the macro `{}` at {}, whose definition may be changed by {}", m.name,
                      where(m.source, m.line), by);
  } else {
    std::tie(out, hint) = unread_text(scope, m.source, where(m.source, m.line), m.name, m.through, m.header);
  }
  if (missing.size() == 2) out += " (and 1 more such place)";
  if (missing.size() > 2) out += fmt::format(" (and {} more such places)", missing.size() - 1);
  return out + hint;
}

std::vector<Place> outside_places(const Scope& scope, std::string_view name) {
  std::vector<Place> out;
  const std::string_view plain = model::plain_spelling(name);
  const auto outside = scope.outside();
  for (std::size_t k = 0; k < outside.size(); ++k) {
    const std::string_view text = outside[k].text;
    const auto source = static_cast<std::uint32_t>(scope.sources().size() + k);
    std::size_t counted = 0;  // lines are counted up to here
    std::uint32_t line = 1;
    for (std::size_t at = scope::find_word(text, plain); at != std::string_view::npos;
         at = scope::find_word(text, plain, at + plain.size())) {
      line += static_cast<std::uint32_t>(std::count(text.begin() + counted, text.begin() + at, '\n'));
      counted = at;
      if (out.empty() || out.back().source != source || out.back().line != line)
        out.push_back({source, static_cast<std::uint32_t>(at), line, {}});
    }
  }
  return out;
}

namespace {

// Two headers of one name differ only in their folders: each is named as
// the workspace names it.
std::string shown(const Scope& scope, std::uint32_t file) {
  return support::to_valid_utf8(tarvek_core::path::shown_below(scope.path_of(file), scope.working_folders()));
}

// Whether the reading of `found` cannot change the operation's answer: every
// file it may paste is read, each holds the very same text, and the
// operation edits none, so whichever a tool takes, the design reads the same
// text before and after.
bool same_answer(const Scope& scope, const Scope::AmbiguousInclude& found,
                 const std::unordered_set<std::uint32_t>& edited) {
  const std::string_view first = scope.text_of(found.headers.front());
  return std::all_of(found.headers.begin(), found.headers.end(),
                     [&](std::uint32_t h) { return !edited.contains(h) && scope.text_of(h) == first; });
}

// The first directive that may paste `header` or another file in its place
// where it matters to the operation.
std::optional<std::string> ambiguity(Scope& scope, std::uint32_t header,
                                     const std::unordered_set<std::uint32_t>& edited, std::string_view action,
                                     std::string_view ending) {
  for (const Scope::AmbiguousInclude& found : scope.ambiguous_includes(header)) {
    if (same_answer(scope, found, edited)) continue;
    std::vector<std::string> files;
    for (const std::uint32_t h : found.headers) files.push_back(shown(scope, h));
    const std::string last = std::move(files.back());
    files.pop_back();
    const auto* tokens = scope.file_tokens(found.file);
    const std::uint32_t line = tokens ? tokens->line_index().line_col(found.offset).first : 1;
    return fmt::format(
        "{} would change {} or a name it uses, and the `include at {}:{} may paste {} or {}: tools look "
        "beside the including file, in the folder they run from and along the include folders in orders of "
        "their own, so tarvek cannot tell which of them the design reads; {}",
        action, shown(scope, header), shown(scope, found.file), line, fmt::join(files, ", "), last, ending);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> refuse_ambiguous_header(Scope& scope, std::span<const std::uint32_t> edited,
                                                   std::span<const std::string_view> names, Spelled spelled,
                                                   std::string_view action, std::string_view ending) {
  const std::unordered_set<std::uint32_t> edits(edited.begin(), edited.end());
  std::vector<std::uint32_t> touched(edited.begin(), edited.end());
  std::sort(touched.begin(), touched.end());
  const auto spells = [&](std::string_view text, std::string_view plain) {
    return spelled == Spelled::Anywhere ? contains_word(text, plain) : spells_unselected(text, plain);
  };
  for (const std::string_view name : names) {
    const std::string_view plain = model::plain_spelling(name);
    for (const std::uint32_t s : scope.holding(plain)) {
      if (spells(scope.sources()[s].text, plain)) touched.push_back(s);
    }
    const auto outside = scope.outside();
    for (std::size_t k = 0; k < outside.size(); ++k) {
      if (spells(outside[k].text, plain))
        touched.push_back(static_cast<std::uint32_t>(scope.sources().size() + k));
    }
  }
  std::unordered_set<std::uint32_t> seen;
  for (const std::uint32_t h : touched) {
    if (!seen.insert(h).second) continue;
    if (auto refusal = ambiguity(scope, h, edits, action, ending)) return refusal;
  }
  return std::nullopt;
}

std::string list_places(std::span<const Place> places, std::span<const FileText> sources,
                        std::span<const FileText> outside) {
  constexpr std::size_t kShown = 5;
  // Two spellings on one line are one place to look at, and so is a header
  // outside the project that the editor has open, read as a source too.
  std::set<std::string> seen;
  std::vector<std::string> shown;
  for (const Place& p : places) {
    const std::size_t past = p.source - std::min<std::size_t>(p.source, sources.size());
    const std::string file = p.source < sources.size() ? display(sources[p.source].path)
                             : past < outside.size()   ? display(outside[past].path)
                                                       : "?";
    std::string place = p.macro.empty() ? fmt::format("{}:{}", file, p.line)
                                        : fmt::format("{}:{} (in `{}`)", file, p.line, p.macro);
    if (!seen.insert(place).second || shown.size() == kShown) continue;
    shown.push_back(std::move(place));
  }
  std::string out = fmt::format("{}", fmt::join(shown, ", "));
  if (seen.size() > kShown) out += fmt::format(" and {} more", seen.size() - kShown);
  return out;
}

}  // namespace vlog_refactor::check
