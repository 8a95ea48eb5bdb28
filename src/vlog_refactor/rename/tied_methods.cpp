/*
 * Finds the other declarations that have to change name with a class method, since overriding,
 * implementing and out-of-class definition tie methods by name, or refuses when that set cannot be
 * settled. A run reads the classes of the located file first and leaves early with an empty list
 * for a symbol that is no subroutine of a class, nor an argument of one. Otherwise it reads the
 * classes of the other files, finds the method's home class, and grows a chain of related classes
 * that declare the method. The chain's members and their out-of-class bodies become the result;
 * for an argument, a non-empty result becomes a refusal. The steps share two lists, classes read
 * and classes left unread, which must be complete before the hierarchy is walked.
 */
#include "vlog_refactor/rename/tied_methods.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_refactor/scope/include_directive.h"

namespace vlog_refactor::rename {

namespace {

namespace model = vlog_semantic::model;
using scope::is_keyword;
using scope::is_symbol;
using scope::Located;
using scope::Refusable;
using scope::Scope;
using scope::token_starting_at;
using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

bool is_subroutine(const model::Symbol& s) {
  return s.kind == model::SymbolKind::Function || s.kind == model::SymbolKind::Task;
}

// The class that the out-of-class name of a subroutine (`C::m`) names, if
// it is written so.
std::optional<std::string_view> named_out_of(const TokenList& tokens, const model::Symbol& sym) {
  // The name must have two tokens before it, so an index below 2 is turned away before the
  // subtractions. In `function void C::m`, `m` is token 4, `::` token 3 and the result is token 2,
  // `C`. With `p::C::m` the result is still `C`, the nearest qualifier.
  const std::optional<std::size_t> i = token_starting_at(tokens, sym.name_range.start);
  if (!i || *i < 2 || !is_symbol(tokens[*i - 1], "::") || tokens[*i - 2].kind != TokenKind::Ident)
    return std::nullopt;
  return tokens[*i - 2].text;
}

// A class whose body the analysis holds. Both ids are meaningful only in the semantics of
// `source`. The base and implemented classes stay as names, because they may be declared in files
// not read yet; `named` resolves them during the walk. The class's position in `classes_` serves
// as its identity everywhere else.
struct ClassDecl {
  std::string name;
  std::uint32_t source = 0;
  model::SymbolId symbol{};
  model::ScopeId body{};
  std::vector<std::string> supers;  // the base and the implemented classes, by their last names
  // The headers included inside its body, and those they include, whose
  // top-level declarations are its members.
  std::vector<std::uint32_t> headers;
};

// A member of a class: in its body, or at the top of a header pasted there.
struct Member {
  // Differs from the class's own source when the member comes from a pasted header, so look
  // `symbol` up in the semantics of this source, not of the class's.
  std::uint32_t source = 0;
  model::SymbolId symbol{};
};

// A class the analysis holds no declaration for: an `interface class`, or
// one in text that does not parse.
struct UnreadClass {
  std::string name;
  std::uint32_t source = 0;
  TextRange range;  // from its first keyword to its `endclass`, or to the text's end
};

// Serves one query. It keeps references to the scope and the located symbol, so both must outlive
// it.
class Tier {
 public:
  Tier(Scope& scope, const Located& located, std::string_view new_name)
      : scope_(scope), located_(located), new_(new_name) {}

  Refusable<std::vector<Located>> run();

 private:
  // Null when the source has no analysis. Callers that dereference without a check rely on having
  // got the symbol or class from that same source earlier.
  const vlog_semantic::Semantics* semantics(std::uint32_t source) {
    const scope::Analysis* a = scope_.analysis(source);
    return a ? a->semantics.get() : nullptr;
  }
  std::string where(std::uint32_t source, std::uint32_t offset) const;
  // Needs no null check: `read_source` adds a class only after it has obtained the semantics of
  // its source.
  std::string where_declared(std::size_t c) {
    return where(classes_[c].source,
                 semantics(classes_[c].source)->symbol(classes_[c].symbol).name_range.start);
  }
  void read_classes();
  void read_source(std::uint32_t source);
  std::vector<std::size_t> including(std::uint32_t header) const;
  Refusable<support::Unit> refuse_unread_home(std::uint32_t source, TextRange name);
  Refusable<support::Unit> refuse_unread_spelling(std::string_view name);
  Refusable<std::optional<std::size_t>> class_of(std::uint32_t source, model::SymbolId method);
  Refusable<std::size_t> named(std::string_view name, std::string_view method, std::string_view user);
  Refusable<std::vector<std::size_t>> related(std::size_t start, std::string_view method);
  bool of_a_class(std::uint32_t source, model::SymbolId method);
  std::optional<Member> member(std::size_t c, std::string_view name);
  Refusable<std::vector<Located>> tied(std::uint32_t source, model::SymbolId method);
  Refusable<std::vector<Located>> bodies(const std::vector<std::size_t>& chain, std::uint32_t source,
                                         model::SymbolId method, std::vector<Located> out);

  Scope& scope_;
  const Located& located_;
  std::string new_;
  bool read_ = false;
  // Empty until the first `read_source` sizes it. It guards single files, while `read_` guards the
  // sweep over all of them, so the located file can be read ahead of the rest.
  std::vector<bool> source_read_;  // by source
  std::vector<ClassDecl> classes_;
  std::vector<UnreadClass> unread_;
};

// Clamps the offset to the text's size, so an offset past the end is reported at the end. The line
// index is rebuilt for each call, which is affordable because the result only goes into refusal
// messages.
std::string Tier::where(std::uint32_t source, std::uint32_t offset) const {
  const std::string_view text = scope_.sources()[source].text;
  const vlog_parser::line_index::LineIndex lines(text);
  const std::uint32_t at = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  return fmt::format("{}:{}", scope::display(scope_.sources()[source].path), lines.line_col(at).first);
}

// The classes of every source that spells `class`, read once.
void Tier::read_classes() {
  if (read_) return;
  read_ = true;
  // A source without the word `class` cannot declare one, so it is not analysed here. The located
  // file is left out because `run` reads it before anything else.
  for (const std::uint32_t source : scope_.holding("class")) {
    if (source != located_.file) read_source(source);
  }
}

// Works in two passes: the class symbols of the analysis become `ClassDecl`s, then the `class`
// keywords in the tokens that match none of them become `UnreadClass`es. The second pass is what
// lets later steps refuse instead of overlooking a class.
void Tier::read_source(std::uint32_t source) {
  if (source_read_.empty()) source_read_.resize(scope_.sources().size(), false);
  if (source >= source_read_.size() || source_read_[source]) return;
  // Set before the analysis is asked for, so a source that has none is tried once and adds no
  // class.
  source_read_[source] = true;
  const vlog_semantic::Semantics* sem = semantics(source);
  const TokenList* tokens = scope_.tokens(source);
  if (!sem || !tokens) return;
  // Marks where this source's classes begin. The second pass compares name offsets, and a class of
  // another file could start at the same offset.
  const std::size_t first = classes_.size();
  // Pasted headers are looked up per class only if the source has an include directive at all.
  const bool includes = std::any_of(tokens->begin(), tokens->end(), scope::is_include);
  for (std::size_t s = 0; s < sem->symbols.size(); ++s) {
    const model::Symbol& sym = sem->symbols[s];
    if (sym.kind != model::SymbolKind::Class || !sym.body) continue;
    // A symbol's index in the table is its id, so the position is kept as the `SymbolId`.
    ClassDecl c{sym.name, source, model::SymbolId{static_cast<std::uint32_t>(s)}, *sym.body, {}, {}};
    if (includes) {
      for (const std::uint32_t h : scope_.pasted_into(source, sym.range)) {
        if (h != source && h < scope_.sources().size()) c.headers.push_back(h);
      }
    }
    if (const auto& base = sem->scope(*sym.body).base) c.supers.emplace_back(scope::last_name(*base));
    // The implemented classes stand in the header, up to its `;`.
    const std::optional<std::size_t> at = token_starting_at(*tokens, sym.name_range.start);
    // Names inside parentheses are parameter values or arguments, not classes, and a name followed
    // by `::` is only a qualifier. For `class D extends B implements I#(int), p::J;` the base
    // gives `B`; after `implements`, `I` is taken, `int` is skipped at depth 1, `p` is skipped as
    // a qualifier and `J` is taken, leaving `B`, `I`, `J`.
    int depth = 0;
    bool implementing = false;
    for (std::size_t k = at ? *at + 1 : tokens->size(); k < tokens->size() && !is_symbol((*tokens)[k], ";");
         ++k) {
      const Token& t = (*tokens)[k];
      if (is_symbol(t, "(")) ++depth;
      if (is_symbol(t, ")")) --depth;
      if (depth != 0) continue;
      if (is_keyword(t, "implements")) implementing = true;
      const bool scoped = k + 1 < tokens->size() && is_symbol((*tokens)[k + 1], "::");
      if (implementing && t.kind == TokenKind::Ident && !scoped) c.supers.emplace_back(t.text);
    }
    classes_.push_back(std::move(c));
  }
  // Every `class` keyword that opens none of those (a forward `typedef class`
  // declares nothing).
  for (std::size_t k = 0; k < tokens->size(); ++k) {
    if (!is_keyword((*tokens)[k], "class") || (k > 0 && is_keyword((*tokens)[k - 1], "typedef"))) continue;
    // A lifetime word may stand between the keyword and the name, as in `class automatic C`. A
    // `class` with no identifier after it is passed over.
    std::size_t n = k + 1;
    while (n < tokens->size() &&
           (is_keyword((*tokens)[n], "static") || is_keyword((*tokens)[n], "automatic")))
      ++n;
    if (n >= tokens->size() || (*tokens)[n].kind != TokenKind::Ident) continue;
    const Token& name = (*tokens)[n];
    const bool known =
        std::any_of(classes_.begin() + static_cast<std::ptrdiff_t>(first), classes_.end(),
                    [&](const ClassDecl& c) { return sem->symbol(c.symbol).name_range.start == name.start; });
    if (known) continue;
    // The range starts at the word before `class` when that is `interface` or `virtual`, so a
    // refusal points at the start of the declaration.
    const bool qualified =
        k > 0 && (is_keyword((*tokens)[k - 1], "interface") || is_keyword((*tokens)[k - 1], "virtual"));
    UnreadClass u{std::string(name.text), source, {(*tokens)[qualified ? k - 1 : k].start, 0}};
    // The range reaches to the end of the text unless an `endclass` is found, so an unfinished
    // class covers everything after it and errs towards refusing.
    u.range.end = static_cast<std::uint32_t>(scope_.sources()[source].text.size());
    for (std::size_t e = n; e < tokens->size(); ++e) {
      if (is_keyword((*tokens)[e], "endclass")) {
        u.range.end = (*tokens)[e].end;
        break;
      }
    }
    unread_.push_back(std::move(u));
  }
}

// The classes read so far that paste `header` into their bodies.
std::vector<std::size_t> Tier::including(std::uint32_t header) const {
  // The answer is complete only after `read_classes`; both paths that lead here call it first.
  std::vector<std::size_t> out;
  for (std::size_t c = 0; c < classes_.size(); ++c) {
    const auto& headers = classes_[c].headers;
    if (std::find(headers.begin(), headers.end(), header) != headers.end()) out.push_back(c);
  }
  return out;
}

// A declaration inside a class tarvek does not read may override or
// implement anything.
Refusable<support::Unit> Tier::refuse_unread_home(std::uint32_t source, TextRange name) {
  // Only classes of the same source can enclose the name, so this can run once the located file is
  // read, before the costlier sweep.
  for (const UnreadClass& u : unread_) {
    if (u.source == source && u.range.start <= name.start && name.end <= u.range.end) {
      return support::fail(
          fmt::format("`{}` is declared in the class `{}` at {}, which tarvek does not read; the rename was "
                      "abandoned.",
                      located_.name, u.name, where(u.source, u.range.start)));
    }
  }
  return support::Unit{};
}

// A class tarvek does not read may extend any class of the chain: one that
// spells the method's name may hold a method tied to it.
Refusable<support::Unit> Tier::refuse_unread_spelling(std::string_view name) {
  // Compares identifier tokens, as there are no symbols to consult. Any use of the name inside the
  // class counts, even a call or a variable, so this may refuse a harmless rename but does not
  // miss a spelling. It must follow `read_classes`, which completes `unread_`.
  for (const UnreadClass& u : unread_) {
    const TokenList* tokens = scope_.tokens(u.source);
    if (!tokens) continue;
    for (const Token& t : *tokens) {
      if (t.start < u.range.start || t.end > u.range.end || t.kind != TokenKind::Ident || t.text != name)
        continue;
      return support::fail(
          fmt::format("`{}` is also written at {}, in the class `{}`, which tarvek does not read; the rename "
                      "was abandoned.",
                      name, where(u.source, t.start), u.name));
    }
  }
  return support::Unit{};
}

// The one class named `name` that a method `method` of the class `user`
// relates to.
Refusable<std::size_t> Tier::named(std::string_view name, std::string_view method, std::string_view user) {
  // Matches the bare name, without package or enclosing scope, so two classes of one name in
  // different packages count as ambiguous. No match is a refusal too: an ancestor that cannot be
  // inspected might declare the method.
  std::vector<std::size_t> found;
  for (std::size_t c = 0; c < classes_.size(); ++c) {
    if (classes_[c].name == name) found.push_back(c);
  }
  if (found.size() == 1) return found.front();
  if (found.size() > 1) {
    return support::fail(fmt::format(
        "two classes are named `{}`, at {} and {}, and tarvek cannot tell which one `{}` of the class `{}` "
        "relates to; the rename was abandoned.",
        name, where_declared(found[0]), where_declared(found[1]), method, user));
  }
  for (const UnreadClass& u : unread_) {
    if (u.name == name) {
      return support::fail(fmt::format(
          "`{}` of the class `{}` may override or implement a method of the class `{}` at {}, which tarvek "
          "does not read; the rename was abandoned.",
          method, user, name, where(u.source, u.range.start)));
    }
  }
  return support::fail(
      fmt::format("`{}` of the class `{}` may override or implement a method of the class `{}`, whose "
                  "declaration tarvek does not find; the rename was abandoned.",
                  method, user, name));
}

// The class whose method `method` of `source` is: the class it is declared
// in, or the one its out-of-class name (`C::m`) names; none for a subroutine
// of no class.
Refusable<std::optional<std::size_t>> Tier::class_of(std::uint32_t source, model::SymbolId method) {
  // An empty optional means that no class was found, which callers treat as nothing tied; an error
  // means that the class cannot be settled. The declaring scope is tried first, then the pasting
  // classes, then the written qualifier.
  const vlog_semantic::Semantics* sem = semantics(source);
  if (!sem) return std::optional<std::size_t>{};
  const model::Symbol& sym = sem->symbol(method);
  const model::Scope& home = sem->scope(sym.scope);
  if (home.kind == model::ScopeKind::Class && home.owner) {
    for (std::size_t c = 0; c < classes_.size(); ++c) {
      if (classes_[c].source == source && classes_[c].symbol == *home.owner) return std::optional{c};
    }
    return std::optional<std::size_t>{};
  }
  // At the top of a header, it is a member of the class whose body pastes
  // the header; of several, its one text holds several methods.
  if (sym.scope == model::kRootScope) {
    const std::vector<std::size_t> in = including(source);
    if (in.size() > 1) {
      return support::fail(fmt::format(
          "`{}` is declared in {}, which both the class `{}` at {} and the class `{}` at {} include, and "
          "tarvek does not rename a method that several classes share; the rename was abandoned.",
          sym.name, scope::display(scope_.sources()[source].path), classes_[in[0]].name,
          where_declared(in[0]), classes_[in[1]].name, where_declared(in[1])));
    }
    if (in.size() == 1) return std::optional{in.front()};
  }
  const TokenList* tokens = scope_.tokens(source);
  const std::optional<std::string_view> owner = tokens ? named_out_of(*tokens, sym) : std::nullopt;
  if (!owner) return std::optional<std::size_t>{};
  // The qualifier is passed as the user as well, since it is the only class name known at this
  // point; it appears only in the refusal text.
  auto c = named(*owner, sym.name, *owner);
  if (!c) return support::fail(std::move(c).error());
  return std::optional{*c};
}

// Whether a subroutine is declared in a class, named out of one (`C::m`),
// or declared at the top of a header that a class's body pastes.
bool Tier::of_a_class(std::uint32_t source, model::SymbolId method) {
  const vlog_semantic::Semantics* sem = semantics(source);
  const TokenList* tokens = scope_.tokens(source);
  if (!sem || !tokens) return false;
  const model::Symbol& sym = sem->symbol(method);
  // The cheap tests come first: the scope and the qualifier need only this file. Reading the
  // classes of the project is left for a root-level subroutine in a file whose displayed path some
  // source mentions, because only such a file can be pasted into a class.
  if (sem->scope(sym.scope).kind == model::ScopeKind::Class || named_out_of(*tokens, sym).has_value())
    return true;
  if (sym.scope != model::kRootScope || scope_.holding(scope::display(scope_.sources()[source].path)).empty())
    return false;
  read_classes();
  return !including(source).empty();
}

// Looks in the class's own body, then at the top level of its pasted headers, and not in its
// ancestors; `related` supplies those. The symbol found may be of any kind, so a caller that wants
// a method must check for it.
std::optional<Member> Tier::member(std::size_t c, std::string_view name) {
  if (const vlog_semantic::Semantics* sem = semantics(classes_[c].source)) {
    if (const auto found = sem->scope(classes_[c].body).find(name)) return Member{classes_[c].source, *found};
  }
  for (const std::uint32_t header : classes_[c].headers) {
    const vlog_semantic::Semantics* sem = semantics(header);
    if (!sem) continue;
    if (const auto found = sem->scope(model::kRootScope).find(name)) return Member{header, *found};
  }
  return std::nullopt;
}

// The ancestors and the descendants of a class, at any depth; each class
// is visited once, so a cycle ends.
Refusable<std::vector<std::size_t>> Tier::related(std::size_t start, std::string_view method) {
  // `start` itself is not in the result. Siblings are missing too, because the downward walk
  // begins at `start` and not at its ancestors; `tied` reaches them by calling this again for each
  // class that joins the chain.
  std::vector<std::size_t> out;
  std::vector<bool> seen(classes_.size(), false);
  seen[start] = true;
  std::vector<std::size_t> up = {start};
  while (!up.empty()) {
    const std::size_t c = up.back();
    up.pop_back();
    for (const std::string& super : classes_[c].supers) {
      auto s = named(super, method, classes_[c].name);
      if (!s) return support::fail(std::move(s).error());
      if (seen[*s]) continue;
      seen[*s] = true;
      out.push_back(*s);
      up.push_back(*s);
    }
  }
  // Kept apart from `seen`, which only stops a class from being listed twice. In a cycle a class
  // can be both ancestor and descendant, and the downward walk must still pass through it to reach
  // the classes below.
  std::vector<bool> below(classes_.size(), false);
  below[start] = true;
  std::vector<std::size_t> down = {start};
  while (!down.empty()) {
    const std::string name = classes_[down.back()].name;
    down.pop_back();
    for (std::size_t d = 0; d < classes_.size(); ++d) {
      const auto& supers = classes_[d].supers;
      if (below[d] || std::find(supers.begin(), supers.end(), name) == supers.end()) continue;
      below[d] = true;
      down.push_back(d);
      if (!seen[d]) out.push_back(d);
      seen[d] = true;
    }
  }
  return out;
}

// Out-of-class bodies (`C::m`) of the chain's classes whose analysis stands
// alone, as a header's does: each declares a subroutine of its own.
Refusable<std::vector<Located>> Tier::bodies(const std::vector<std::size_t>& chain, std::uint32_t home,
                                             model::SymbolId self, std::vector<Located> out) {
  const std::string method = semantics(home)->symbol(self).name;
  // True for the traced method, the located symbol and whatever is already collected. Without it a
  // body that shares its symbol with the class member would be returned twice.
  const auto listed = [&](std::uint32_t source, model::SymbolId id) {
    return (source == home && id == self) || (source == located_.file && id == located_.symbol) ||
           std::any_of(out.begin(), out.end(),
                       [&](const Located& l) { return l.file == source && l.symbol == id; });
  };
  for (const std::uint32_t source : scope_.holding(method)) {
    const TokenList* tokens = scope_.tokens(source);
    const vlog_semantic::Semantics* sem = semantics(source);
    if (!tokens || !sem) continue;
    // Starts at 2 so that the `::` and the class name before the token exist.
    for (std::size_t k = 2; k < tokens->size(); ++k) {
      const Token& t = (*tokens)[k];
      if (t.kind != TokenKind::Ident || t.text != method || !is_symbol((*tokens)[k - 1], "::")) continue;
      const std::string_view owner = (*tokens)[k - 2].text;
      if (std::none_of(chain.begin(), chain.end(), [&](std::size_t c) { return classes_[c].name == owner; }))
        continue;
      // Keeps only a subroutine whose own name starts at this token. A call such as `C::m()`
      // matches the spelling but declares nothing there, so it adds nothing.
      for (std::size_t s = 0; s < sem->symbols.size(); ++s) {
        const model::SymbolId id{static_cast<std::uint32_t>(s)};
        const model::Symbol& sym = sem->symbols[s];
        if (sym.name_range.start != t.start || !is_subroutine(sym) || listed(source, id)) continue;
        auto decl = scope_.declaration(source, id, sym.name_range);
        if (!decl) return support::fail(std::move(decl).error());
        out.push_back(std::move(decl).value());
      }
    }
  }
  return out;
}

// The declarations tied to the method `method` of `source`, the located one
// left out.
Refusable<std::vector<Located>> Tier::tied(std::uint32_t source, model::SymbolId method) {
  read_classes();
  const std::string name = semantics(source)->symbol(method).name;
  // Checked before the hierarchy is walked, because an unread class has no known ancestors and
  // could belong to any chain.
  if (auto r = refuse_unread_spelling(name); !r) return support::fail(std::move(r).error());
  auto home = class_of(source, method);
  if (!home) return support::fail(std::move(home).error());
  if (!*home) return std::vector<Located>{};
  // Every class that declares the method and is an ancestor or a descendant
  // of one already taken.
  std::vector<std::size_t> chain = {**home};
  // The chain grows during the loop, so it is walked by index: a `push_back` may move the elements
  // and would invalidate iterators.
  for (std::size_t next = 0; next < chain.size(); ++next) {
    auto near = related(chain[next], name);
    if (!near) return support::fail(std::move(near).error());
    near->push_back(chain[next]);
    for (const std::size_t r : *near) {
      // Tested for every related class and the class itself, before asking whether it declares the
      // method, since a clash matters even in a class that only inherits it. Any kind of member
      // with the new name counts, a variable as well as a method.
      if (const auto taken = member(r, new_)) {
        const auto& sem = *semantics(taken->source);
        return support::fail(fmt::format(
            "the class `{}` already declares `{}` at {}, and giving `{}` of the class `{}` that name would "
            "make one override or hide the other; the rename was abandoned.",
            classes_[r].name, new_, where(taken->source, sem.symbol(taken->symbol).name_range.start), name,
            classes_[chain[next]].name));
      }
      const std::optional<Member> m = member(r, name);
      // A class without the method does not join, yet does not break the chain: with `m` in `A`
      // and `C` but not in `B` between them, `related(C)` already reaches `A` through `B`.
      if (!m || !is_subroutine(semantics(m->source)->symbol(m->symbol))) continue;
      if (std::find(chain.begin(), chain.end(), r) == chain.end()) chain.push_back(r);
    }
  }
  std::vector<Located> out;
  for (const std::size_t c : chain) {
    const std::optional<Member> m = member(c, name);
    // Only the traced symbol is dropped. When the rename started at an out-of-class name that has
    // a symbol of its own, the declaration inside the class is a different symbol and is kept.
    if (!m || (m->source == source && m->symbol == method)) continue;
    if (m->source == located_.file && m->symbol == located_.symbol) continue;
    auto decl = scope_.declaration(m->source, m->symbol, semantics(m->source)->symbol(m->symbol).name_range);
    if (!decl) return support::fail(std::move(decl).error());
    out.push_back(std::move(decl).value());
  }
  return bodies(chain, source, method, std::move(out));
}

// An empty list lets the rename go on with the located symbol alone; a refusal ends it.
Refusable<std::vector<Located>> Tier::run() {
  const vlog_semantic::Semantics* sem = semantics(located_.file);
  if (!sem) return std::vector<Located>{};
  const model::Symbol& sym = sem->symbol(located_.symbol);
  const bool argument = sym.kind == model::SymbolKind::Argument;
  if (!is_subroutine(sym) && !argument) return std::vector<Located>{};
  // The declaring file first, alone: a subroutine of no class needs no other.
  read_source(located_.file);
  if (auto r = refuse_unread_home(located_.file, sym.name_range); !r)
    return support::fail(std::move(r).error());
  // An argument is judged by the subroutine that owns its scope, so the class checks and the
  // search for ties run on that method.
  const std::optional<model::SymbolId> owner = argument ? sem->scope(sym.scope).owner : located_.symbol;
  if (!owner || !is_subroutine(sem->symbol(*owner)) || !of_a_class(located_.file, *owner))
    return std::vector<Located>{};
  if (!argument) return tied(located_.file, located_.symbol);
  auto others = tied(located_.file, *owner);
  if (!others) return support::fail(std::move(others).error());
  // With no second declaration the argument's name exists in one header only, and the rename may
  // go on. One tie is enough to refuse, so the message names just the first.
  if (others->empty()) return std::vector<Located>{};
  const Located& other = others->front();
  return support::fail(fmt::format(
      "`{}` is an argument of `{}`, which is declared again at {} to override, implement or define the same "
      "method, and tarvek does not rename an argument across such declarations; the rename was abandoned.",
      located_.name, sem->symbol(*owner).name,
      where(other.file, scope_.cached(other.file)->semantics->symbol(other.symbol).name_range.start)));
}

}  // namespace

// Builds a fresh `Tier` for each call, so the class lists are gathered anew and only what `scope`
// itself holds carries over.
Refusable<std::vector<Located>> tied_methods(Scope& scope, const Located& located,
                                             std::string_view new_name) {
  return Tier(scope, located, new_name).run();
}

}  // namespace vlog_refactor::rename
