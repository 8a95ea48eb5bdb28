#include "vlog_refactor/rename/rename.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/check/listed_missing.h"
#include "vlog_refactor/check/new_name.h"
#include "vlog_refactor/check/path_macros.h"
#include "vlog_refactor/check/print.h"
#include "vlog_refactor/check/shifts.h"
#include "vlog_refactor/rename/called_by_name.h"
#include "vlog_refactor/rename/inherited_capture.h"
#include "vlog_refactor/rename/local_capture.h"
#include "vlog_refactor/rename/pasted_names.h"
#include "vlog_refactor/rename/tied_methods.h"
#include "vlog_refactor/rename/unit_name.h"
#include "vlog_refactor/rename/unread_body.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/path_order.h"

namespace vlog_refactor::rename {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using check::add_argument_uses;
using check::Changed;
using check::check_new_name;
using check::list_places;
using check::Place;
using check::unsafe_places;
using scope::Analysis;
using scope::Cache;
using scope::contains_word;
using scope::display;
using scope::file_texts;
using scope::FileText;
using scope::is_symbol;
using scope::Located;
using scope::Occurrences;
using scope::plain_name;
using scope::Project;
using scope::Refusable;
using scope::Scope;
using scope::Source;
using scope::token_starting_at;
using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

constexpr std::string_view kUnverified = "tarvek could not verify the rename, so it made no edits.";

// A `.name` connection without a value: `(` or `,`, then `.`, the name, then
// `,` or `)`. It connects the port to the signal of the same name, so renaming
// either side must spell the other one out.
bool is_shorthand(const TokenList& tokens, TextRange name) {
  const std::optional<std::size_t> i = token_starting_at(tokens, name.start);
  if (!i || *i < 2 || *i + 1 >= tokens.size() || tokens[*i].end != name.end) return false;
  // Attributes may stand between the separator and the dot: `(* keep *) .rst`.
  std::size_t b = *i - 2;
  while (b > 0 && tokens[b].kind == TokenKind::Attribute) --b;
  const Token& before = tokens[b];
  const Token& after = tokens[*i + 1];
  return is_symbol(tokens[*i - 1], ".") && (is_symbol(before, "(") || is_symbol(before, ",")) &&
         (is_symbol(after, ",") || is_symbol(after, ")"));
}

// `name`, followed by a blank when it is an escaped identifier that would
// otherwise run on into what follows.
std::string spelled(std::string_view name) {
  std::string s(name);
  if (!s.empty() && s.front() == '\\') s.push_back(' ');
  return s;
}

bool is_wildcard_at(const TokenList& tokens, std::size_t i) {
  if (is_symbol(tokens[i], ".*")) return true;
  return is_symbol(tokens[i], ".") && i + 1 < tokens.size() && is_symbol(tokens[i + 1], "*") &&
         tokens[i + 1].start == tokens[i].end;
}

// The plan of one rename: the occurrences turned into edits, and the places
// whose edit is not a plain respelling (left out of the meaning prints, whose
// rewritten form keeps what they connect by construction).
struct Plan {
  std::vector<EditGroup> groups;
  std::map<std::uint32_t, std::vector<TextRange>> rewritten;  // by source: old ranges
};

class Renamer {
 public:
  Renamer(Scope& scope, Located located, std::string_view new_name)
      : scope_(scope), located_(std::move(located)), old_(located_.name), new_(new_name) {}

  Refusable<RefactorEdit> run();

 private:
  const model::Symbol& symbol() const {
    return scope_.cached(located_.file)->semantics->symbol(located_.symbol);
  }
  const TokenList* tokens_of(std::uint32_t source) { return scope_.tokens(source); }
  std::string where(std::uint32_t source, std::uint32_t offset);

  Refusable<support::Unit> refuse_pattern_keys(const Occurrences& occurrences);
  Refusable<support::Unit> refuse_wildcards();
  Refusable<Plan> plan(const Occurrences& occurrences);
  void add_connected_signals(std::vector<std::pair<TextRange, std::string>>& special);
  Refusable<support::Unit> check_tokens(const EditGroup& group, std::string_view edited);
  Refusable<support::Unit> check_meaning(const Plan& plan,
                                         const std::vector<std::pair<std::string, std::string>>& edited,
                                         const check::Shifts& shifts);
  Refusable<support::Unit> refuse_unchanged(const Plan& plan);
  Refusable<support::Unit> refuse_ambiguous_header(const Plan& plan);

  Scope& scope_;
  Located located_;
  std::string old_;
  std::string new_;
  std::map<std::uint32_t, TokenList> edited_tokens_;  // lexed edited texts, by source
  std::vector<Located> tied_;                         // declarations renamed with the located one
};

std::string Renamer::where(std::uint32_t source, std::uint32_t offset) {
  const std::string_view text = scope_.sources()[source].text;
  const vlog_parser::line_index::LineIndex lines(text);
  const std::uint32_t at = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  return fmt::format("{}:{}", display(scope_.sources()[source].path), lines.line_col(at).first);
}

// Assignment-pattern keys are not resolved to structure members, so no
// meaning check could see a key go stale: refuse instead of leaving one.
Refusable<support::Unit> Renamer::refuse_pattern_keys(const Occurrences& occurrences) {
  if (symbol().kind != model::SymbolKind::StructMember) return support::Unit{};
  for (const auto& [source, ranges] : occurrences) {
    const TokenList* tokens = tokens_of(source);
    if (!tokens) continue;
    std::vector<bool> pattern;  // per open brace: whether it opened an assignment pattern
    for (std::size_t i = 0; i < tokens->size(); ++i) {
      const Token& t = (*tokens)[i];
      if (is_symbol(t, "'{") || is_symbol(t, "{")) {
        pattern.push_back(t.text == "'{");
      } else if (is_symbol(t, "}")) {
        if (!pattern.empty()) pattern.pop_back();
      } else if (t.kind == TokenKind::Ident && t.text == old_ && !pattern.empty() && pattern.back() &&
                 i + 1 < tokens->size() && is_symbol((*tokens)[i + 1], ":")) {
        return support::fail(
            fmt::format("`{}` is spelled as an assignment-pattern key at {}, which tarvek does not resolve "
                        "to the member; the "
                        "rename was abandoned.",
                        old_, where(source, t.start)));
      }
    }
  }
  return support::Unit{};
}

// A `.*` connection links ports to signals by name without spelling either,
// so a rename of a port of the instantiated module, or of a signal in the
// scope where such an instance stands, could silently change what it links.
Refusable<support::Unit> Renamer::refuse_wildcards() {
  const model::Symbol& sym = symbol();
  using model::SymbolKind;
  if (sym.kind != SymbolKind::Port && sym.kind != SymbolKind::Net && sym.kind != SymbolKind::Variable &&
      sym.kind != SymbolKind::Instance) {
    return support::Unit{};
  }
  const auto refuse = [&](std::uint32_t source, std::uint32_t offset) -> Refusable<support::Unit> {
    return support::fail(
        fmt::format("renaming `{}` would silently change what the `.*` connection at {} connects; the rename "
                    "was abandoned.",
                    old_, where(source, offset)));
  };
  const auto& sem = *scope_.cached(located_.file)->semantics;
  // Instances inside the declaring scope.
  if (const TokenList* tokens = tokens_of(located_.file)) {
    const TextRange body = sem.scope(sym.scope).range;
    for (std::size_t i = 0; i < tokens->size(); ++i) {
      const Token& t = (*tokens)[i];
      if (t.start >= body.start && t.end <= body.end && is_wildcard_at(*tokens, i))
        return refuse(located_.file, t.start);
    }
  }
  // Instances of the module whose port this is, wherever they stand.
  if (sym.kind != SymbolKind::Port) return support::Unit{};
  const std::optional<model::SymbolId> owner = sem.scope(sym.scope).owner;
  if (!owner || sem.symbol(*owner).kind != SymbolKind::Module) return support::Unit{};
  const std::string& module = sem.symbol(*owner).name;
  for (const std::uint32_t source : scope_.holding(module)) {
    if (!contains_word(scope_.sources()[source].text, module)) continue;
    const TokenList* tokens = tokens_of(source);
    if (!tokens) continue;
    bool inside = false;  // between the module's name and the end of its statement
    for (std::size_t i = 0; i < tokens->size(); ++i) {
      const Token& t = (*tokens)[i];
      if (t.kind == TokenKind::Ident && t.text == module)
        inside = true;
      else if (is_symbol(t, ";"))
        inside = false;
      else if (inside && is_wildcard_at(*tokens, i))
        return refuse(source, t.start);
    }
  }
  return support::Unit{};
}

// `.p` connections of the renamed signal: the port keeps its name, so the
// connection must now spell the signal.
void Renamer::add_connected_signals(std::vector<std::pair<TextRange, std::string>>& special) {
  const Analysis* a = scope_.cached(located_.file);
  const TokenList* tokens = tokens_of(located_.file);
  if (!a || !tokens) return;
  const auto& sem = *a->semantics;
  for (const model::Reference& r : sem.references) {
    // The port's name: resolved to the port (in this file or another), never
    // to the renamed signal itself.
    const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
    if (r.name != old_ || (local && local->symbol == located_.symbol) || !is_shorthand(*tokens, r.range))
      continue;
    std::optional<model::SymbolId> found;
    for (std::optional<model::ScopeId> s = r.scope; s && !found; s = sem.scope(*s).parent) {
      found = sem.scope(*s).find(old_);
    }
    if (found == located_.symbol) special.emplace_back(r.range, old_ + "(" + spelled(new_) + ")");
  }
}

Refusable<Plan> Renamer::plan(const Occurrences& occurrences) {
  Plan p;
  for (const auto& [source, ranges] : occurrences) {
    auto edits = scope_.edits_from_spans(source, ranges, old_, new_);
    if (!edits) return support::fail(std::move(edits).error());
    std::vector<std::pair<TextRange, std::string>> special;
    if (source == located_.file) add_connected_signals(special);
    const TokenList* tokens = tokens_of(source);
    for (TextEdit& e : *edits) {
      if (tokens && is_shorthand(*tokens, e.range)) {
        e.new_text = spelled(new_) + "(" + old_ + ")";
        p.rewritten[source].push_back(e.range);
      }
    }
    for (auto& [range, text] : special) {
      const bool taken = std::any_of(edits->begin(), edits->end(), [&](const TextEdit& e) {
        return e.range.start < range.end && range.start < e.range.end;
      });
      if (taken) continue;
      edits->push_back(TextEdit{range, std::move(text)});
      p.rewritten[source].push_back(range);
    }
    std::sort(edits->begin(), edits->end(), [](const TextEdit& a, const TextEdit& b) {
      return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
    });
    if (!edits->empty()) p.groups.emplace_back(source, std::move(edits).value());
  }
  if (p.groups.empty()) return support::fail(fmt::format("tarvek found nothing to rename for `{}`.", old_));
  return p;
}

struct Expected {
  TokenKind kind;
  std::string_view text;
  std::uint32_t offset;  // within the edit's new text
  std::uint32_t length;  // in the text; a token's own text may be spelled apart from it (`8 'b0`)
};

Refusable<support::Unit> Renamer::check_tokens(const EditGroup& group, std::string_view edited) {
  const auto& [source, edits] = group;
  const FileText file = scope_.sources()[source];
  const std::string name = display(file.path);
  const auto changed = [&](std::string_view what) -> Refusable<support::Unit> {
    return support::fail(fmt::format("the rename would change {} in {}; no edits were made.", what, name));
  };
  const TokenList* old_tokens = tokens_of(source);
  auto lexed_new = vlog_parser::lexer::tokenize(edited);
  if (!old_tokens || !lexed_new) {
    return support::fail(fmt::format("{} would no longer lex after the rename; no edits were made.", name));
  }
  const TokenList* new_tokens =
      &edited_tokens_.insert_or_assign(source, std::move(lexed_new).value()).first->second;
  // The tokens each edit's text stands for, lexed on their own.
  std::vector<std::optional<TokenList>> lexed;
  std::vector<std::vector<Expected>> expected(edits.size());
  lexed.reserve(edits.size());
  for (std::size_t k = 0; k < edits.size(); ++k) {
    auto t = vlog_parser::lexer::tokenize(edits[k].new_text);
    lexed.emplace_back();
    if (!t) continue;
    lexed.back().emplace(std::move(t).value());
    for (const Token& tok : *lexed.back()) {
      if (tok.kind != TokenKind::Eof)
        expected[k].push_back({tok.kind, tok.text, tok.start, tok.end - tok.start});
    }
  }
  std::size_t total = old_tokens->size();
  for (std::size_t k = 0; k < edits.size(); ++k) {
    if (token_starting_at(*old_tokens, edits[k].range.start)) total += expected[k].size() - 1;
  }
  if (total != new_tokens->size()) return changed("the token stream's shape");

  // Where each old token must start: moved by every edit that ends at or
  // before it (the edits are sorted and disjoint, so their ends ascend).
  std::size_t next_edit = 0;
  std::size_t ended = 0;
  std::int64_t growth = 0;
  std::size_t j = 0;
  for (const Token& o : *old_tokens) {
    while (next_edit < edits.size() && edits[next_edit].range.start < o.start) ++next_edit;
    for (; ended < edits.size() && edits[ended].range.end <= o.start; ++ended) {
      growth += static_cast<std::int64_t>(edits[ended].new_text.size()) -
                static_cast<std::int64_t>(edits[ended].range.end - edits[ended].range.start);
    }
    const bool is_edit = next_edit < edits.size() && edits[next_edit].range == TextRange{o.start, o.end};
    const std::int64_t moved = static_cast<std::int64_t>(o.start) + growth;
    if (moved < 0 || moved > std::numeric_limits<std::uint32_t>::max()) {
      return changed(fmt::format("where `{}` sits", o.text));
    }
    const auto start = static_cast<std::uint32_t>(moved);
    // Names renamed inside a macro invocation's arguments respell its token.
    std::string respelled;
    std::size_t inner = next_edit;
    if (!is_edit && o.is_macro() && o.text.size() == o.end - o.start) {
      std::uint32_t from = o.start;
      for (; inner < edits.size() && edits[inner].range.end <= o.end; ++inner) {
        respelled.append(o.text.substr(from - o.start, edits[inner].range.start - from));
        respelled.append(edits[inner].new_text);
        from = edits[inner].range.end;
      }
      if (inner != next_edit) respelled.append(o.text.substr(from - o.start));
    }
    const Expected kept = inner != next_edit
                              ? Expected{o.kind, respelled, 0, static_cast<std::uint32_t>(respelled.size())}
                              : Expected{o.kind, o.text, 0, o.end - o.start};
    const std::span<const Expected> want =
        is_edit ? std::span<const Expected>(expected[next_edit]) : std::span(&kept, 1);
    for (std::size_t w = 0; w < want.size(); ++w, ++j) {
      if (j >= new_tokens->size()) return changed("the token stream's shape");
      const Token& n = (*new_tokens)[j];
      if (n.kind != want[w].kind || n.text != want[w].text)
        return changed(fmt::format("the token `{}`", o.text));
      const std::uint32_t at = start + want[w].offset;
      if (n.start != at || n.end != at + want[w].length)
        return changed(fmt::format("where `{}` sits", o.text));
      const bool first = w == 0;
      const bool last = w + 1 == want.size();
      if (n.blank_before != (first && o.blank_before)) return changed("the blank lines");
      const auto leading_o = first ? o.leading() : std::span<const vlog_parser::token::Comment>{};
      const auto leading_n = n.leading();
      bool same = leading_o.size() == leading_n.size();
      for (std::size_t c = 0; same && c < leading_o.size(); ++c)
        same = leading_o[c].text == leading_n[c].text;
      const auto* trailing_o = last ? o.trailing() : nullptr;
      const auto* trailing_n = n.trailing();
      same = same && (trailing_o == nullptr) == (trailing_n == nullptr) &&
             (!trailing_o || trailing_o->text == trailing_n->text);
      if (!same) return changed("a comment");
    }
  }
  return support::Unit{};
}

Refusable<support::Unit> Renamer::check_meaning(
    const Plan& plan, const std::vector<std::pair<std::string, std::string>>& edited,
    const check::Shifts& shifts) {
  const auto sources = scope_.sources();
  // The index lists nothing of a local name, so that its edit changes only
  // what the edited files mean.
  const std::vector<std::uint32_t> watched = scope_.is_local(located_)
                                                 ? check::watched_files({}, plan.groups, old_, new_)
                                                 : check::watched_files(scope_, plan.groups, old_, new_);
  for (std::uint32_t w : watched) {
    if (!scope_.analysis(w)) return support::fail(std::string(kUnverified));
  }
  // A use that a header pasted into a class on its way hides is not what
  // the file's analysis says before or after: the occurrence search and the
  // capture checks answer for it, so the prints leave it out.
  std::vector<std::vector<TextRange>> left_out(watched.size());
  // A use outside the arms that the design leaves its file's own
  // declaration in is not what the analysis says either: each file holding
  // one is compared again as the compiler reads it, with those arms
  // blanked before and after.
  std::vector<std::vector<TextRange>> arms(watched.size());
  std::vector<std::vector<TextRange>> hidden_of(watched.size());  // left out of both readings
  std::vector<check::Print> before;
  before.reserve(watched.size());
  std::vector<check::Print> compiled_before(watched.size());
  for (std::size_t k = 0; k < watched.size(); ++k) {
    const std::uint32_t w = watched[k];
    const Analysis* a = scope_.cached(w);
    if (!a) return support::fail(std::string(kUnverified));
    if (const auto it = plan.rewritten.find(w); it != plan.rewritten.end()) left_out[k] = it->second;
    const auto& refs = a->semantics->references;
    for (std::uint32_t r = 0; r < refs.size(); ++r) {
      if (model::plain_spelling(refs[r].name) != old_ && model::plain_spelling(refs[r].name) != new_)
        continue;
      if (scope_.hidden_by_pasted(w, r)) left_out[k].push_back(refs[r].range);
    }
    hidden_of[k] = left_out[k];
    for (std::uint32_t r = 0; r < refs.size(); ++r) {
      const auto* local = std::get_if<model::resolution::Local>(&refs[r].resolution);
      if (local == nullptr ||
          (model::plain_spelling(refs[r].name) != old_ && model::plain_spelling(refs[r].name) != new_))
        continue;
      const scope::ArmBinding bound = scope_.arm_binding(w, local->symbol, refs[r].range);
      if (bound.kind == scope::ArmBinding::Kind::Stands) continue;
      if (bound.kind == scope::ArmBinding::Kind::Undecided) {
        return support::fail(scope_.undecided_binding(w, bound, refs[r].range, refs[r].name) +
                             "; the rename was abandoned.");
      }
      left_out[k].push_back(refs[r].range);
      for (const TextRange arm : bound.arms) {
        if (std::find(arms[k].begin(), arms[k].end(), arm) == arms[k].end()) arms[k].push_back(arm);
      }
    }
    before.push_back(
        check::print(*a->semantics, a->externals, scope_.index(), sources[w].path, shifts, left_out[k]));
    if (arms[k].empty()) continue;
    std::sort(arms[k].begin(), arms[k].end(), [](TextRange x, TextRange y) { return x.start < y.start; });
    const auto compiled = scope_.without_arms(w, arms[k]);
    compiled_before[k] = check::print(*compiled, ws::resolve_external(compiled->references, scope_.index()),
                                      scope_.index(), sources[w].path, shifts, hidden_of[k]);
    for (TextRange& arm : arms[k]) arm = shifts.map(sources[w].path, arm);
  }
  // The edited texts were lexed by the token check; their models serve both
  // the edited index and the prints after. A text that did not lex is
  // analysed as the index analyses it.
  std::map<std::string_view, std::shared_ptr<const vlog_semantic::Semantics>> made;
  for (std::size_t k = 0; k < plan.groups.size(); ++k) {
    const auto lexed = edited_tokens_.find(plan.groups[k].first);
    if (lexed == edited_tokens_.end()) continue;
    const auto owned = std::make_shared<const std::string>(edited[k].second);
    const auto tree = vlog_parser::parser::parse_tolerant(lexed->second, owned).file;
    made.insert_or_assign(edited[k].first, std::make_shared<const vlog_semantic::Semantics>(
                                               vlog_semantic::analyze(tree, *owned)));
  }
  for (const auto& [path, text] : edited) {
    if (!made.contains(path)) made.emplace(path, scope_.semantics_of(path, text, false));
  }
  std::vector<std::pair<std::string_view, const vlog_semantic::Semantics*>> models;
  models.reserve(made.size());
  for (const auto& [path, model] : made) models.emplace_back(path, model.get());
  const ws::IndexOverlay index = scope_.edited_index(models);
  const check::Shifts none;
  for (std::size_t k = 0; k < watched.size(); ++k) {
    const FileText file = sources[watched[k]];
    std::string_view text = file.text;
    for (const auto& [path, t] : edited) {
      if (path == file.path) text = t;
    }
    std::vector<TextRange> excluded;
    for (TextRange r : left_out[k]) excluded.push_back(shifts.map(file.path, r));
    const auto it = made.find(file.path);
    const auto semantics =
        it != made.end() ? it->second : scope_.semantics_of(file.path, text, text.data() == file.text.data());
    const auto externals = ws::resolve_external(semantics->references, index);
    const check::Print after = check::print(*semantics, externals, index.base(), file.path, none, excluded);
    std::optional<std::string> diff = check::Print::first_difference(before[k], after, true);
    if (!diff && !arms[k].empty()) {
      std::vector<TextRange> hidden;
      for (TextRange r : hidden_of[k]) hidden.push_back(shifts.map(file.path, r));
      const auto compiled = scope::model_without_arms(text, arms[k]);
      const check::Print compiled_after =
          check::print(*compiled, ws::resolve_external(compiled->references, index), index.base(), file.path,
                       none, hidden);
      diff = check::Print::first_difference(compiled_before[k], compiled_after, true);
    }
    if (diff) {
      return support::fail(
          fmt::format("renaming `{}` to `{}` would change what {} means in {}; the rename was abandoned.",
                      old_, new_, *diff, display(file.path)));
    }
  }
  return support::Unit{};
}

// Every other spelling of the name must be one the edit cannot leave
// stale: changed by it, resolved elsewhere, or where it cannot name the
// declaration.
Refusable<support::Unit> Renamer::refuse_unchanged(const Plan& plan) {
  Changed changed;
  std::vector<std::uint32_t> edited;
  for (const auto& [source, edits] : plan.groups) {
    if (scope_.is_outside(source)) {
      return support::fail(fmt::format(
          "`{}` is written in {}, a header outside the files tarvek indexes, which tarvek never edits; the "
          "rename was abandoned.",
          old_, display(scope_.sources()[source].path)));
    }
    edited.push_back(source);
    for (const TextEdit& e : edits) changed[source].push_back(e.range);
  }
  std::vector<Place> places = unsafe_places(scope_, located_, changed, edited);
  // A macro may write a path around a name it is handed (`define H(x)
  // t.u_leaf.x with `H(en_i)): the path may reach the declaration wherever
  // the invocation stands, and the rename cannot edit what the macro
  // writes. A name after a dot never names a module or a package, and no
  // path reaches an automatic name.
  const model::SymbolKind kind = symbol().kind;
  if (kind != model::SymbolKind::Module && kind != model::SymbolKind::Package && !scope_.is_local(located_)) {
    const std::vector<std::string> writers = scope::macros_writing(scope_, std::span(&old_, 1));
    for (const check::HandedPath& h : check::handed_to_paths(scope_, old_, writers, scope_.pool()))
      places.push_back({h.source, h.offset, h.line, std::string(h.macro)});
  }
  // A use that names a tied declaration is as stale as one of the renamed.
  for (const Located& other : tied_) {
    for (const Place& p : unsafe_places(scope_, other, changed, edited)) {
      if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
    }
  }
  // A header outside the project is pasted into its includer unread: what it
  // spells may name the declaration, and the rename cannot reach it. A name
  // only its own file's automatic code can see is safe from it.
  if (!scope_.outside().empty() && !scope_.is_local(located_)) {
    const std::vector<Place> outside = check::outside_places(scope_, located_.name);
    places.insert(places.end(), outside.begin(), outside.end());
  }
  if (!places.empty()) {
    return support::fail(
        fmt::format("`{}` is also written at {}, where tarvek cannot tell that it names something else; the "
                    "rename was abandoned.",
                    old_, list_places(places, scope_.sources(), scope_.outside())));
  }
  std::vector<check::Missing> missing = check::missing_texts(scope_, located_);
  for (std::size_t k = 0; k < tied_.size() && missing.empty(); ++k)
    missing = check::missing_texts(scope_, tied_[k]);
  if (missing.empty()) return support::Unit{};
  return support::fail(fmt::format("`{}` may be read by {}; the rename was abandoned.", old_,
                                   check::describe_missing(scope_, missing)));
}

// A header the rename edits or that spells a renamed name, which another
// file may stand in for. Asked after every other check, so that what holds
// the rename back inside the design is what the user reads first.
Refusable<support::Unit> Renamer::refuse_ambiguous_header(const Plan& plan) {
  std::vector<std::uint32_t> edited;
  for (const auto& [source, edits] : plan.groups) edited.push_back(source);
  std::vector<std::string_view> names{old_};
  for (const Located& other : tied_) names.push_back(other.name);
  if (auto refused =
          check::refuse_ambiguous_header(scope_, edited, names, check::Spelled::Anywhere,
                                         fmt::format("renaming `{}`", old_), "the rename was abandoned."))
    return support::fail(std::move(*refused));
  return support::Unit{};
}

// The places of the declarations tied to the renamed one join its own.
Refusable<support::Unit> add_tied(Scope& scope, const std::vector<Located>& tied, Occurrences& occurrences) {
  for (const Located& other : tied) {
    auto more = scope.collect_occurrences(other);
    if (!more) return support::fail(std::move(more).error());
    for (auto& [source, ranges] : *more) {
      const auto at = std::find_if(occurrences.begin(), occurrences.end(),
                                   [&](const auto& o) { return o.first == source; });
      if (at == occurrences.end()) {
        occurrences.emplace_back(source, std::move(ranges));
        continue;
      }
      for (const TextRange r : ranges) {
        if (std::find(at->second.begin(), at->second.end(), r) == at->second.end()) at->second.push_back(r);
      }
    }
  }
  std::sort(occurrences.begin(), occurrences.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return support::Unit{};
}

Refusable<RefactorEdit> Renamer::run() {
  auto tied = tied_methods(scope_, located_, new_);
  if (!tied) return support::fail(std::move(tied).error());
  tied_ = std::move(tied).value();
  if (auto r = refuse_taken_beside_pasted(scope_, located_, new_); !r)
    return support::fail(std::move(r).error());
  std::vector<Located> renamed = tied_;
  renamed.push_back(located_);
  if (auto r = refuse_inherited_capture(scope_, renamed, new_); !r)
    return support::fail(std::move(r).error());
  auto occurrences = scope_.collect_occurrences(located_);
  if (!occurrences) return support::fail(std::move(occurrences).error());
  if (auto r = add_tied(scope_, tied_, *occurrences); !r) return support::fail(std::move(r).error());
  if (auto r = refuse_inherited_rebinding(scope_, *occurrences, new_); !r)
    return support::fail(std::move(r).error());
  if (auto r = refuse_outside_capture(scope_, renamed, new_); !r) return support::fail(std::move(r).error());
  add_argument_uses(scope_, located_, *occurrences, new_);
  if (auto r = refuse_pasted_local_capture(scope_, located_, *occurrences, new_); !r)
    return support::fail(std::move(r).error());
  if (auto r = refuse_pasted_member_path(scope_, located_); !r) return support::fail(std::move(r).error());
  if (auto r = refuse_pattern_keys(*occurrences); !r) return support::fail(std::move(r).error());
  if (auto r = refuse_wildcards(); !r) return support::fail(std::move(r).error());
  auto p = plan(*occurrences);
  if (!p) return support::fail(std::move(p).error());
  const std::string_view names[] = {old_, new_};
  if (auto r = refuse_undecided_paste(scope_, names); !r) return support::fail(std::move(r).error());
  if (auto r = refuse_unread_body(scope_, located_, names); !r) return support::fail(std::move(r).error());
  if (auto r = refuse_unchanged(*p); !r) return support::fail(std::move(r).error());

  const auto sources = scope_.sources();
  std::vector<std::pair<std::string, std::string>> edited;
  edited.reserve(p->groups.size());
  for (const auto& [source, edits] : p->groups) {
    if (source >= sources.size()) return support::fail(std::string(kUnverified));
    std::optional<std::string> text = vlog_refactor::apply(sources[source].text, edits);
    if (!text) return support::fail(std::string(kUnverified));
    edited.emplace_back(std::string(sources[source].path), std::move(*text));
  }
  const check::Shifts shifts = check::Shifts::make(sources, p->groups, new_);
  for (std::size_t k = 0; k < p->groups.size(); ++k) {
    if (auto r = check_tokens(p->groups[k], edited[k].second); !r) return support::fail(std::move(r).error());
  }
  if (auto r = check_meaning(*p, edited, shifts); !r) return support::fail(std::move(r).error());
  if (auto r = refuse_ambiguous_header(*p); !r) return support::fail(std::move(r).error());

  RefactorEdit out;
  for (auto& [source, edits] : p->groups)
    out.edits.emplace_back(std::string(sources[source].path), std::move(edits));
  std::stable_sort(out.edits.begin(), out.edits.end(),
                   [](const auto& a, const auto& b) { return ws::compare_paths(a.first, b.first) < 0; });
  return out;
}

// Every class has these methods; one of its members of the same name
// overrides or hides them, which the language forbids.
constexpr std::string_view kBuiltinMethods[] = {
    "constraint_mode", "get_randstate", "new",           "post_randomize", "pre_randomize",
    "rand_mode",       "randomize",     "set_randstate", "srandom",
};

Refusable<support::Unit> refuse_builtin_method_name(Scope& scope, const Located& located,
                                                    std::string_view new_name) {
  if (std::find(std::begin(kBuiltinMethods), std::end(kBuiltinMethods), new_name) ==
      std::end(kBuiltinMethods))
    return support::Unit{};
  if (!scope.is_class_member({located.file, located.symbol})) return support::Unit{};
  return support::fail(fmt::format(
      "`{}` is a method every class has built in, which no member of a class may be named; the rename was "
      "abandoned.",
      new_name));
}

}  // namespace

Refusable<RefactorEdit> rename(std::span<const Source> sources, std::string_view path, std::uint32_t offset,
                               std::string_view new_name, Cache* cache) {
  if (auto r = check_new_name(new_name); !r) return support::fail(std::move(r).error());
  const std::vector<FileText> files = file_texts(sources);
  return rename(Project{files, nullptr, cache}, path, offset, new_name);
}

Refusable<RefactorEdit> rename(const Project& project, std::string_view path, std::uint32_t offset,
                               std::string_view new_name) {
  if (auto r = check_new_name(new_name); !r) return support::fail(std::move(r).error());
  Scope scope = Scope::build(project);
  auto located = scope.locate(path, offset);
  if (!located) return support::fail(std::move(located).error());
  if (located->name == new_name) {
    return support::fail(fmt::format("`{}` is the name it already has.", new_name));
  }
  if (const auto missing = check::listed_missing(project.missing_files, project.working_folders)) {
    return support::fail(
        fmt::format("`{}` may be read by {}; the rename was abandoned.", located->name, *missing));
  }
  if (auto r = refuse_taken_unit_name(scope, *located, new_name); !r)
    return support::fail(std::move(r).error());
  if (auto r = refuse_called_by_name(scope, *located, new_name); !r)
    return support::fail(std::move(r).error());
  if (auto r = refuse_builtin_method_name(scope, *located, new_name); !r)
    return support::fail(std::move(r).error());
  return Renamer(scope, std::move(located).value(), new_name).run();
}

}  // namespace vlog_refactor::rename
