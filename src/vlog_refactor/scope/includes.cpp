// The headers of a refactoring scope: the file an include directive pastes,
// found as the compiler finds it, and where a header's text stands, so that
// what a header declares at its top belongs to the class or package that
// pastes it, and to no other that pastes a header of the same name.

#include <algorithm>
#include <set>
#include <unordered_set>
#include <variant>

#include "tarvek_core/include_search.h"
#include "tarvek_core/path.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;

namespace {

// Whether a directive names its file in angle brackets, which the compiler
// looks for along the include folders only.
bool in_angle_brackets(std::string_view directive) {
  const std::size_t open = directive.find_first_of("\"<");
  return open != std::string_view::npos && directive[open] == '<';
}

bool within(const std::optional<TextRange>& range, const Token& t) {
  return !range || (range->start <= t.start && t.end <= range->end);
}

using Declared = std::pair<std::uint32_t, model::SymbolId>;

// The one declaration found, none for none or several.
std::optional<Declared> the_one(const std::vector<Declared>& found) {
  if (found.empty() ||
      std::any_of(found.begin(), found.end(), [&](const Declared& d) { return d != found[0]; }))
    return std::nullopt;
  return found.front();
}

}  // namespace

std::optional<Declared> Scope::class_member(ClassBody cls, std::string_view name) {
  const Analysis* a = analysis(cls.first);
  if (!a) return std::nullopt;
  if (const auto own = a->semantics->scope(cls.second).find(name)) return Declared(cls.first, *own);
  for (const Paste& p : pasted_at_top(cls)) {
    if (const auto found = declared_in_paste(p, name)) return found;
  }
  return std::nullopt;
}

std::optional<Declared> Scope::declared_at_top(std::uint32_t source, std::string_view name) {
  const Analysis* a = analysis(source);
  if (!a) return std::nullopt;
  const std::optional<model::SymbolId> found = a->semantics->scope(model::kRootScope).find(name);
  if (!found) return std::nullopt;
  return Declared{source, *found};
}

std::string_view Scope::path_of(std::uint32_t file) const {
  return file < sources_.size() ? sources_[file].path : outside_[file - sources_.size()].path;
}

std::string_view Scope::text_of(std::uint32_t file) const {
  return file < sources_.size() ? sources_[file].text : outside_[file - sources_.size()].text;
}

const TokenList* Scope::file_tokens(std::uint32_t file) {
  if (file < sources_.size()) return tokens(file);
  if (file - sources_.size() >= outside_.size()) return nullptr;
  auto [it, fresh] = kept_->outside_tokens_.try_emplace(file);
  if (fresh) {
    if (auto lexed = vlog_parser::lexer::tokenize(text_of(file)))
      it->second.emplace(std::move(lexed).value());
  }
  return it->second ? &*it->second : nullptr;
}

// A header the editor has open is a source and a file outside the project
// at once: it is found as the source.
void Scope::read_file_names() {
  if (kept_->held_) return;
  kept_->held_ = std::make_unique<tarvek_core::include_search::HeldFiles>();
  const auto total = static_cast<std::uint32_t>(sources_.size() + outside_.size());
  for (std::uint32_t f = 0; f < total; ++f) {
    const auto [it, fresh] = kept_->file_by_path_.try_emplace(tarvek_core::path::normalize(path_of(f)), f);
    if (!fresh) continue;
    kept_->files_by_name_[display(path_of(f))].push_back(f);
    kept_->held_->add(it->first);
  }
}

std::vector<std::uint32_t> Scope::searched(std::uint32_t file, std::string_view directive) {
  const std::optional<std::string_view> spelling = included_file(directive);
  if (!spelling || spelling->empty()) return {};
  read_file_names();
  if (!kept_->search_)
    kept_->search_.emplace(tarvek_core::include_search::Folders{include_dirs_, working_folders_},
                           kept_->held_.get());
  const auto held = [this](const std::string& candidate) {
    return kept_->file_by_path_.contains(tarvek_core::path::normalize(candidate));
  };
  const std::string includer = tarvek_core::path::normalize(path_of(file));
  std::vector<std::uint32_t> out;
  for (const std::string& p :
       kept_->search_->candidates(includer, *spelling, in_angle_brackets(directive), held))
    out.push_back(kept_->file_by_path_.at(p));
  return out;
}

std::vector<std::uint32_t> Scope::named_alike(std::uint32_t file, std::string_view directive) const {
  std::vector<std::uint32_t> out;
  const std::optional<std::string_view> spelling = included_file(directive);
  if (!spelling || spelling->empty()) return out;
  if (const auto named = kept_->files_by_name_.find(display(*spelling));
      named != kept_->files_by_name_.end()) {
    for (const std::uint32_t f : named->second) {
      if (f != file) out.push_back(f);
    }
  }
  return out;
}

std::vector<std::uint32_t> Scope::every_included(std::uint32_t file, std::string_view directive) {
  std::vector<std::uint32_t> out = searched(file, directive);
  return out.empty() ? named_alike(file, directive) : out;
}

// Where tools disagree, what the body reads is taken from the file most of
// them paste: the refactorings that may touch either refuse on their own
// (ambiguous_includes), and navigation answers as that file declares.
std::vector<std::uint32_t> Scope::included(std::uint32_t file, std::string_view directive) {
  std::vector<std::uint32_t> out = searched(file, directive);
  if (out.empty()) return named_alike(file, directive);
  return {out.front()};
}

// Every candidate shares the final component of the directive's spelling,
// so a header no other file shares a name with is never in question, which
// is the answer almost always, found without reading a text. The directives
// of a name are read once: an operation asks for each file it touches.
std::vector<Scope::AmbiguousInclude> Scope::ambiguous_includes(std::uint32_t header) {
  read_file_names();
  const std::string name = display(path_of(header));
  const auto named = kept_->files_by_name_.find(name);
  if (named == kept_->files_by_name_.end() || named->second.size() < 2) return {};
  auto [kept, fresh] = kept_->ambiguous_by_name_.try_emplace(name);
  if (fresh) kept->second = ambiguous_named(name);
  std::vector<AmbiguousInclude> out;
  for (const AmbiguousInclude& a : kept->second) {
    if (std::find(a.headers.begin(), a.headers.end(), header) != a.headers.end()) out.push_back(a);
  }
  return out;
}

std::vector<Scope::AmbiguousInclude> Scope::ambiguous_named(const std::string& name) {
  std::vector<AmbiguousInclude> out;
  std::vector<std::uint32_t> files = spelling_file_name(name);
  for (std::size_t o = 0; o < outside_.size(); ++o) {
    if (outside_[o].text.find(name) != std::string_view::npos)
      files.push_back(static_cast<std::uint32_t>(sources_.size() + o));
  }
  for (const std::uint32_t f : files) {
    const TokenList* tokens = file_tokens(f);
    if (!tokens) continue;
    for (const Token& t : *tokens) {
      const std::optional<std::string_view> spelling = is_include(t) ? included_file(t.text) : std::nullopt;
      if (!spelling || spelling->empty() || display(*spelling) != name) continue;
      std::vector<std::uint32_t> headers = searched(f, t.text);
      if (headers.size() > 1) out.push_back({f, t.start, std::move(headers)});
    }
  }
  return out;
}

std::vector<std::uint32_t> Scope::pasted_into(std::uint32_t file, std::optional<TextRange> range) {
  std::vector<std::uint32_t> out;
  std::unordered_set<std::uint32_t> seen;
  const auto read = [&](std::uint32_t from, const std::optional<TextRange>& in) {
    const TokenList* tokens = file_tokens(from);
    if (!tokens) return;
    for (const Token& t : *tokens) {
      if (!is_include(t) || !within(in, t)) continue;
      for (const std::uint32_t h : included(from, t.text)) {
        if (seen.insert(h).second) out.push_back(h);
      }
    }
  };
  read(file, range);
  for (std::size_t k = 0; k < out.size(); ++k) read(out[k], std::nullopt);
  return out;
}

// A file's include directives, found once: every class of a chain asks
// for its pasted headers, and most files paste none, which their letters
// tell without lexing them.
const std::vector<std::uint32_t>& Scope::include_tokens(std::uint32_t file) {
  auto [kept, fresh] = kept_->include_tokens_.try_emplace(file);
  if (!fresh) return kept->second;
  if (find_spelling(text_of(file), "`include") == std::string_view::npos) return kept->second;
  if (const TokenList* tokens = file_tokens(file)) {
    for (std::uint32_t k = 0; k < tokens->size(); ++k) {
      if (is_include((*tokens)[k])) kept->second.push_back(k);
    }
  }
  return kept->second;
}

// Kept per body: a class's unresolved names ask again for each use. A
// header pasted twice is read at each directive, since its guard may leave
// the second paste empty.
const std::vector<Scope::Paste>& Scope::pasted_at_top(Body body) {
  auto [kept, fresh] = kept_->pasted_at_top_.try_emplace(body);
  if (!fresh) return kept->second;
  std::vector<Paste>& out = kept->second;
  std::set<std::pair<PasteSite, std::uint32_t>> seen;
  const auto read = [&](std::uint32_t from, model::ScopeId at, const std::vector<PasteSite>& above) {
    const std::vector<PasteDirective>& pastes = pastes_of(from);
    if (pastes.empty()) return;
    const Analysis* a = analysis(from);
    if (!a) return;
    const std::vector<model::ScopeId>& scopes = include_scopes(from);
    for (std::size_t k = 0; k < pastes.size(); ++k) {
      const PasteDirective& d = pastes[k];
      // A program's paste is its own (pastes_of), not the unit's.
      if (d.unnamed || scopes[k] != at || d.program.end > d.program.start) continue;
      const PasteSite site{from, d.start, d.nth};
      for (const std::uint32_t h : included(from, d.directive)) {
        const bool on_chain = h == body.first || std::any_of(above.begin(), above.end(),
                                                             [&](const PasteSite& s) { return s.file == h; });
        if (h >= sources_.size() || on_chain || !seen.emplace(site, h).second) continue;
        Paste p{h, above};
        p.chain.push_back(site);
        out.push_back(std::move(p));
      }
    }
  };
  read(body.first, body.second, {});
  for (std::size_t k = 0; k < out.size(); ++k) {
    const Paste p = out[k];
    read(p.header, model::kRootScope, p.chain);
  }
  return out;
}

// The sources whose text spells the file name `name` (a final component).
// Each run of letters and digits of the name stands as a whole word where a
// directive names the file (`"../rtl/uart_rx.sv"`), so the index of words
// finds the texts that hold its longest run without reading any text but
// theirs, which a module's references ask on every request (bench_project).
// A text whose include directives were read is asked through them, not read
// again: a class pasting many headers is asked once per header.
std::vector<std::uint32_t> Scope::spelling_file_name(const std::string& name) {
  std::string_view longest;
  for (const std::string_view w : words_of(name)) {
    if (w.size() > longest.size()) longest = w;
  }
  if (longest.empty()) return holding(name);
  const std::string word(longest);
  std::vector<std::uint32_t> out = holding_any(std::span(&word, 1));
  std::erase_if(out, [&](std::uint32_t s) {
    const auto read = kept_->include_names_.find(s);
    if (read == kept_->include_names_.end()) return sources_[s].text.find(name) == std::string_view::npos;
    return !read->second.by_name.contains(name) && read->second.unnamed.empty();
  });
  return out;
}

// The final component a directive names is the one a file it pastes has,
// which display() reads as the search does; a name it cannot read so (made
// by a macro, or ending in `..`) may be any file's.
const Scope::IncludeNames& Scope::include_names(std::uint32_t file) {
  auto [kept, fresh] = kept_->include_names_.try_emplace(file);
  if (!fresh) return kept->second;
  const std::vector<PasteDirective>& pastes = pastes_of(file);
  for (std::uint32_t k = 0; k < pastes.size(); ++k) {
    // A macro's paste of a header it cannot name is not a directive to read
    // here: the lookups that meet it refuse for it.
    if (pastes[k].unnamed) continue;
    ++includes_read_;
    const std::optional<std::string_view> spelling = included_file(pastes[k].directive);
    const std::string name = spelling && !spelling->empty() ? display(*spelling) : "?";
    if (name == "?") {
      kept->second.unnamed.push_back(k);
    } else {
      kept->second.by_name[name].push_back(k);
    }
  }
  return kept->second;
}

// A directive that pastes a file names its final component, whether the
// compiler's search or the name alone finds it: only the texts that spell
// it are read, and of each only the directives that name it.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Scope::pasting(std::uint32_t header) {
  auto [kept, fresh] = kept_->pasting_.try_emplace(header);
  if (!fresh) return kept->second;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& out = kept->second;
  std::vector<std::uint32_t> targets{header};
  std::unordered_set<std::uint32_t> climbed{header};
  std::vector<std::uint32_t> naming;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const std::uint32_t target = targets[k];
    const std::string name = display(path_of(target));
    std::vector<std::uint32_t> files = spelling_file_name(name);
    for (std::size_t o = 0; o < outside_.size(); ++o) {
      if (outside_[o].text.find(name) != std::string_view::npos && !index_of(outside_[o].path))
        files.push_back(static_cast<std::uint32_t>(sources_.size() + o));
    }
    // A macro whose definition names the file pastes it where it is invoked,
    // in texts that need not spell the name.
    for (const std::string_view m : macros_pasting(name)) {
      for (const std::uint32_t f : holding_word(m)) {
        if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
      }
    }
    for (const std::uint32_t f : files) {
      if (f == target) continue;
      const std::vector<PasteDirective>& pastes = pastes_of(f);
      const IncludeNames& names = include_names(f);
      naming = names.unnamed;
      if (const auto named = names.by_name.find(name); named != names.by_name.end()) {
        naming.insert(naming.end(), named->second.begin(), named->second.end());
        std::inplace_merge(naming.begin(), naming.begin() + static_cast<std::ptrdiff_t>(names.unnamed.size()),
                           naming.end());
      }
      for (const std::uint32_t i : naming) {
        const PasteDirective& d = pastes[i];
        ++includes_read_;
        if (d.directive.find(name) == std::string_view::npos) continue;
        const std::vector<std::uint32_t> reached = every_included(f, d.directive);
        if (std::find(reached.begin(), reached.end(), target) == reached.end()) continue;
        if (!out.empty() && out.back() == std::pair(f, d.start)) continue;
        out.emplace_back(f, d.start);
        const Analysis* a = f < sources_.size() ? analysis(f) : nullptr;
        const bool top = !a || include_scopes(f)[i] == model::kRootScope;
        if (top && climbed.insert(f).second) targets.push_back(f);
      }
    }
  }
  return out;
}

std::vector<std::string_view> Scope::macros_pasting(const std::string& name) {
  if (!kept_->macros_by_file_) {
    MacrosByFile& by = kept_->macros_by_file_.emplace();
    for (const std::string& m : pasting_macros()) {
      for (const std::string_view d : macro_pastes(m).directives) {
        ++includes_read_;
        const std::optional<std::string_view> spelling = included_file(d);
        const std::string file = spelling && !spelling->empty() ? display(*spelling) : "?";
        if (file == "?") {
          by.unread.emplace_back(m, d);
        } else {
          std::vector<std::string_view>& macros = by.named[file];
          if (macros.empty() || macros.back() != m) macros.push_back(m);
        }
      }
    }
  }
  std::vector<std::string_view> out;
  if (const auto named = kept_->macros_by_file_->named.find(name);
      named != kept_->macros_by_file_->named.end())
    out = named->second;
  // A directive names the file's final component as written, so one whose
  // component cannot be read may still spell it.
  for (const auto& [m, d] : kept_->macros_by_file_->unread) {
    if (d.find(name) != std::string_view::npos) out.push_back(m);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Scope::Body> Scope::pasting_bodies(std::uint32_t header) {
  std::vector<Body> out;
  for (const auto& [file, at] : pasting(header)) {
    const Analysis* a = file < sources_.size() ? analysis(file) : nullptr;
    if (!a) continue;
    const model::ScopeId s = paste_scope(file, at);
    const model::ScopeKind kind = a->semantics->scope(s).kind;
    const Body body{file, s};
    if ((kind == model::ScopeKind::Class || kind == model::ScopeKind::Package) &&
        std::find(out.begin(), out.end(), body) == out.end())
      out.push_back(body);
  }
  return out;
}

bool Scope::pasted_member(const Located& located) {
  const Analysis* a = analysis(located.file);
  if (!a || model::index(located.symbol) >= a->semantics->symbols.size()) return false;
  const model::ScopeId home = a->semantics->symbol(located.symbol).scope;
  if (home == model::kRootScope) return !pasting_bodies(located.file).empty();
  const model::ScopeKind kind = a->semantics->scope(home).kind;
  return (kind == model::ScopeKind::Class || kind == model::ScopeKind::Package) &&
         !pasted_at_top({located.file, home}).empty();
}

// Through the exports of packages too, as the index follows them: chains of
// any length, each package read once.
std::vector<Declared> Scope::package_pasted(std::string_view package, std::string_view name) {
  std::vector<Declared> out;
  std::vector<std::string> order{std::string(package)};
  std::unordered_set<std::string> seen{order.front()};
  for (std::size_t k = 0; k < order.size(); ++k) {
    auto [headers, fresh] = kept_->package_headers_.try_emplace(order[k]);
    if (fresh) {
      const auto defs = index().defs.find(order[k]);
      const std::span<const ws::Def> packages =
          defs == index().defs.end() ? std::span<const ws::Def>{} : std::span<const ws::Def>(defs->second);
      for (const ws::Def& d : packages) {
        const std::optional<Declared> p =
            d.kind == model::SymbolKind::Package ? indexed_symbol(d) : std::nullopt;
        const model::Symbol* sym = p ? &analysis(p->first)->semantics->symbol(p->second) : nullptr;
        if (!sym || !sym->body) continue;
        const std::vector<Paste> pasted = pasted_at_top({p->first, *sym->body});
        headers->second.insert(headers->second.end(), pasted.begin(), pasted.end());
      }
    }
    for (const Paste& h : headers->second) {
      if (const auto found = declared_in_paste(h, name)) {
        if (std::find(out.begin(), out.end(), *found) == out.end()) out.push_back(*found);
      }
    }
    if (const std::vector<ws::Export>* exports = index().exports_of(order[k])) {
      for (const ws::Export& e : *exports) {
        if ((!e.item || *e.item == name) && seen.insert(e.package).second) order.push_back(e.package);
      }
    }
  }
  return out;
}

std::vector<Declared> Scope::package_class_member(std::string_view written, std::string_view name) {
  const std::size_t colons = written.find("::");
  const std::string_view package = written.substr(0, colons);
  const std::string_view class_name = written.substr(colons + 2);
  std::vector<Declared> classes;
  if (class_name.find("::") == std::string_view::npos) {
    if (const std::vector<ws::Def>* defs = index().member(package, class_name)) {
      for (const ws::Def& d : *defs) {
        if (d.kind != model::SymbolKind::Class) continue;
        if (const auto cls = indexed_symbol(d)) classes.push_back(*cls);
      }
    }
    for (const Declared& d : package_pasted(package, class_name)) {
      if (std::find(classes.begin(), classes.end(), d) == classes.end()) classes.push_back(d);
    }
  }
  std::vector<Declared> out;
  for (const auto& [file, symbol] : classes) {
    const model::Symbol& cls = analysis(file)->semantics->symbol(symbol);
    if (cls.kind != model::SymbolKind::Class || !cls.body) continue;
    auto member = member_in(ClassBody(file, *cls.body), name);
    if (member && *member && std::find(out.begin(), out.end(), **member) == out.end())
      out.push_back(**member);
  }
  return out;
}

// A name the file leaves unresolved is looked up where the text stands: in
// the classes and packages around it, whose pasted headers the file's
// analysis never read; at the top of a header, in the bodies that paste it,
// their own declarations too. A header pasted into several must mean one
// declaration in all of them.
std::optional<Declared> Scope::pasted_declaration(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size()) return std::nullopt;
  const auto& sem = *a->semantics;
  const model::Reference& r = sem.references[ref];
  const model::resolution::Paths* paths = std::get_if<model::resolution::Paths>(&r.resolution);
  if (const auto* i = std::get_if<model::resolution::Inherited>(&r.resolution)) paths = &i->paths;
  if (paths) {
    const ws::ExternalTarget* t = a->externals.get(model::ReferenceId{ref});
    if (t && !std::holds_alternative<ws::target::Missing>(*t)) return std::nullopt;
    for (const model::PathView p : paths->in_order(r.name)) {
      if (!p.member) continue;
      // The container is the text before the last "::": a package (`q::*`,
      // `q::x`), or a package's class (`p::c::m`), whose member is no
      // declaration of the package's.
      const std::string_view text = p.text;
      const std::string_view container = text.substr(0, std::min(text.rfind("::"), text.size()));
      const std::vector<Declared> found = container.find("::") == std::string_view::npos
                                              ? package_pasted(container, r.name)
                                              : package_class_member(container, r.name);
      if (!found.empty()) return the_one(found);
    }
    return std::nullopt;
  }
  if (!std::holds_alternative<model::resolution::Unresolved>(r.resolution)) return std::nullopt;
  const auto in_headers = [&](Body body) {
    std::vector<Declared> found;
    for (const Paste& p : pasted_at_top(body)) {
      if (const auto d = declared_in_paste(p, r.name)) found.push_back(*d);
    }
    return found;
  };
  for (std::optional<model::ScopeId> s = r.scope; s && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    const model::ScopeKind kind = sem.scope(*s).kind;
    // In a class, its headers and then its bases come first, theirs too.
    if (kind == model::ScopeKind::Class) {
      const auto member = member_in({source, *s}, r.name);
      if (!member) return std::nullopt;
      if (*member) return *member;
    }
    if (kind == model::ScopeKind::Package) {
      const std::vector<Declared> found = in_headers({source, *s});
      if (!found.empty()) return the_one(found);
    }
    if (*s != model::kRootScope) continue;
    std::vector<Declared> answers;
    for (const Body& body : pasting_bodies(source)) {
      const auto& at = analysis(body.first)->semantics->scope(body.second);
      std::vector<Declared> found;
      if (at.kind == model::ScopeKind::Class) {
        const auto member = member_in(body, r.name);
        if (!member || !*member) return std::nullopt;
        found.push_back(**member);
      } else if (const auto own = at.find(r.name)) {
        found.emplace_back(body.first, *own);
      }
      if (found.empty()) found = in_headers(body);
      const std::optional<Declared> one = the_one(found);
      if (!one) return std::nullopt;
      answers.push_back(*one);
    }
    return the_one(answers);
  }
  return std::nullopt;
}

// The imports of the bodies around a use are read outward as the lookup
// reads them: the first body that declares the name, or whose imports bring
// it, decides, and only a class or other declaration a header pasted into
// an imported package declares is answered.
std::optional<Declared> Scope::imported_pasted(std::uint32_t source, model::ScopeId from,
                                               std::string_view name) {
  const Analysis* a = analysis(source);
  if (!a) return std::nullopt;
  const auto& sem = *a->semantics;
  for (std::optional<model::ScopeId> s = from; s && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    if (sem.scope(*s).find(name)) return std::nullopt;
    if (!imports_name(source, *s, name)) continue;
    std::vector<Declared> found;
    for (const model::Import& import : sem.scope(*s).imports) {
      if (import.item && *import.item != name) continue;
      for (const Declared& d : package_pasted(import.package, name)) found.push_back(d);
    }
    return the_one(found);
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::scope
