// The occurrence and macro-site searches of a refactoring scope.

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "support/unicode.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/text_hash.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

constexpr std::string_view kSeveralFiles =
    "`{}` is declared in more than one indexed file; tarvek will not guess which declaration this rename "
    "means.";

}  // namespace

Refusable<Occurrences> Scope::collect_occurrences(const Located& located, bool guess) {
  if (located.file >= file_ids_.size() || !file_ids_[located.file]) {
    return support::fail(std::string("the declaring file is not indexed."));
  }
  const FileId declaring_id = *file_ids_[located.file];
  const Analysis* declaring = analysis(located.file);
  if (!declaring || model::index(located.symbol) >= declaring->semantics->symbols.size()) {
    return support::fail(std::string("there is no symbol to rename at this position."));
  }
  const TextRange declared = declaring->semantics->symbol(located.symbol).name_range;
  const auto is_declaration = [&](const ws::Def& d) {
    return d.file == declaring_id && d.name_range == declared;
  };

  // Escaped or plain, every spelling of the name holds its plain spelling.
  const std::string_view plain = model::plain_spelling(located.name);
  Occurrences out;
  const bool local = is_local(located);
  const std::vector<std::uint32_t> candidates =
      local ? std::vector<std::uint32_t>{located.file} : holding(plain);
  // What a header pasted into a class or a package declares at its top is
  // named where the pasting text stands, which neither the analyses nor the
  // index read: the names they leave open are looked up through the headers,
  // when the declaration stands in one or its class or package pastes one.
  // A member of a class may be named from a header pasted into a class
  // below it, whose names neither read.
  const Declared wanted(located.file, located.symbol);
  const bool pasted = !local && (pasted_member(located) || is_class_member(wanted));
  for (const std::uint32_t i : candidates) {
    if (sources_[i].text.find(plain) == std::string_view::npos) continue;
    const Analysis* a = analysis(i);
    if (!a) continue;
    std::vector<TextRange> ranges;
    if (i == located.file) {
      ranges.push_back(declared);
      for (const model::Reference* r : a->semantics->references_of(located.symbol)) {
        const auto k = static_cast<std::uint32_t>(r - a->semantics->references.data());
        if (hidden_by_pasted(i, k)) continue;
        // A use outside the arms the design leaves the declaration in
        // means what the name means around them.
        const ArmBinding arms = arm_binding(i, located.symbol, r->range);
        if (arms.kind == ArmBinding::Kind::Undecided && !guess)
          return support::fail(undecided_binding(i, arms, r->range, r->name) + "; the rename was abandoned.");
        if (arms.kind == ArmBinding::Kind::Stands) ranges.push_back(r->range);
      }
    }
    const auto& refs = a->semantics->references;
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      if (model::plain_spelling(refs[k].name) != plain) continue;
      // What the file's analysis resolves may be hidden by a header pasted
      // into a subroutine or a class on the way, which it does not read.
      if (const auto hidden = hidden_by_pasted(i, k)) {
        if (*hidden == wanted) ranges.push_back(refs[k].range);
        continue;
      }
      if (const auto* l = std::get_if<model::resolution::Local>(&refs[k].resolution)) {
        // A declaration of the file's own in an arm the design leaves out
        // leaves the name to what it means around it.
        if (i == located.file && l->symbol == located.symbol) continue;
        const ArmBinding arms = arm_binding(i, l->symbol, refs[k].range);
        if (arms.kind == ArmBinding::Kind::Stands || (arms.told && arms.meant != wanted)) continue;
        if (arms.kind == ArmBinding::Kind::Undecided && !guess)
          return support::fail(undecided_binding(i, arms, refs[k].range, refs[k].name) +
                               "; the rename was abandoned.");
        if (arms.kind == ArmBinding::Kind::Beyond) ranges.push_back(refs[k].range);
        continue;
      }
      // Left to the bases of its class: the member the chain leads to, else
      // what the name means outside the class. Where a base cannot be
      // followed, the use may be the declaration: the rename would be a guess.
      if (const std::optional<ClassBody> cls = inheriting_class(i, k)) {
        auto member = member_seen(i, k, *cls);
        if (member && *member) {
          if (**member == wanted) ranges.push_back(refs[k].range);
          continue;
        }
        const auto& inherited = std::get<model::resolution::Inherited>(refs[k].resolution);
        bool outside = false;  // what the name means outside the class is the declaration
        bool among = false;    // or one of several that files of the index declare
        if (inherited.outer) {
          outside = i == located.file && *inherited.outer == located.symbol;
        } else {
          const ws::ExternalTarget t = ws::follow_paths(index(), refs[k].name, inherited.paths);
          if (const auto* single = std::get_if<ws::target::Single>(&t)) outside = is_declaration(single->def);
          if (const auto* several = std::get_if<ws::target::Multiple>(&t))
            among = std::any_of(several->defs.begin(), several->defs.end(), is_declaration);
        }
        if (!member && !guess) {
          if (outside || among || is_class_member(wanted)) return support::fail(std::move(member).error());
          continue;
        }
        if (among) return support::fail(fmt::format(fmt::runtime(kSeveralFiles), located.name));
        if (outside) ranges.push_back(refs[k].range);
        continue;
      }
      const ws::ExternalTarget* t = a->externals.get(model::ReferenceId{k});
      if (pasted && (!t || std::holds_alternative<ws::target::Missing>(*t))) {
        const auto d = pasted_declaration(i, k);
        if (d && d->first == located.file && d->second == located.symbol) ranges.push_back(refs[k].range);
        continue;
      }
      if (!t) continue;
      if (const auto* single = std::get_if<ws::target::Single>(t)) {
        if (is_declaration(single->def)) ranges.push_back(refs[k].range);
      } else if (const auto* several = std::get_if<ws::target::Multiple>(t)) {
        if (std::any_of(several->defs.begin(), several->defs.end(), is_declaration))
          return support::fail(fmt::format(fmt::runtime(kSeveralFiles), located.name));
      }
    }
    out.emplace_back(i, std::move(ranges));
  }
  return out;
}

bool Scope::is_class_member(Declared declared) {
  const Analysis* a = analysis(declared.first);
  if (!a || model::index(declared.second) >= a->semantics->symbols.size()) return false;
  const model::ScopeId home = a->semantics->symbol(declared.second).scope;
  return a->semantics->scope(home).kind == model::ScopeKind::Class;
}

namespace {

// The tests whose answers a cache keeps: a port operation asks about its
// module's and its port's names, a few tests each, and the proof of its
// edits which texts do not lex.
constexpr std::size_t kKeptTests = 8;

}  // namespace

// A port removal asked again after one file changed: the 32 MB of
// bench_project's 4,000 files are searched for its names once, then only the
// changed file.
std::uint64_t Scope::around() const {
  std::uint64_t around = 0;
  const auto mix = [&](std::string_view text) { around = (around ^ ws::hash_text(text)) * 0x100000001b3ULL; };
  for (const FileText& f : outside_) {
    mix(f.path);
    mix(f.text);
  }
  for (const std::string& dir : include_dirs_) mix(dir);
  for (const vlog_parser::defines::Define& d : predefined_) {
    mix(d.name);
    mix(d.body);
    if (!d.params) continue;
    for (const std::string& p : *d.params) mix(p);
  }
  return around;
}

std::vector<std::uint32_t> Scope::project_sources(std::string_view key,
                                                  const std::function<std::vector<std::uint32_t>()>& find) {
  const std::uint64_t around = this->around();
  std::vector<Cache::ProjectAnswer>& kept = cache_->project_answers_;
  for (const Cache::ProjectAnswer& a : kept) {
    if (a.key == key && a.index == builder_ && a.stamp == builder_->stamp() && a.around == around)
      return a.sources;
  }
  std::erase_if(kept, [&](const Cache::ProjectAnswer& a) { return a.key == key; });
  kept.push_back({std::string(key), builder_, builder_->stamp(), around, find()});
  return kept.back().sources;
}

std::vector<std::uint32_t> Scope::passing(std::string_view key,
                                          const std::function<bool(std::string_view)>& test,
                                          support::WorkerPool* pool) {
  std::vector<Cache::Passing>& kept = cache_->layout_.passing;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const Cache::Passing& p) { return p.key == key; });
  if (it == kept.end()) {
    if (kept.size() == kKeptTests) kept.erase(kept.begin());
    kept.push_back(Cache::Passing{std::string(key), {}, {}});
  } else {
    std::rotate(it, it + 1, kept.end());
  }
  Cache::Passing& answers = kept.back();
  answers.tested.resize(sources_.size());
  answers.passed.resize(sources_.size());
  std::vector<std::uint32_t> stale;
  for (std::uint32_t i = 0; i < sources_.size(); ++i) {
    if (!answers.tested[i] || answers.tested[i] != sources_[i].hash) stale.push_back(i);
  }
  constexpr std::size_t kFilesPerTask = 64;
  support::for_each_in_runs(pool, stale.size(), kFilesPerTask, [&](std::size_t k) {
    const std::uint32_t i = stale[k];
    answers.passed[i] = test(sources_[i].text) ? 1 : 0;
    answers.tested[i] = sources_[i].hash;
  });
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < sources_.size(); ++i) {
    if (answers.passed[i] != 0) out.push_back(i);
  }
  return out;
}

std::vector<DefineSite> Scope::define_sites(std::uint32_t source, std::string_view name) const {
  std::vector<DefineSite> out;
  if (source >= sources_.size() || !file_ids_[source]) return out;
  const std::string_view text = sources_[source].text;
  const std::uint32_t id = ws::index(*file_ids_[source]);
  if (text.find(name) == std::string_view::npos || id >= index().defines.size()) return out;
  std::optional<vlog_parser::line_index::LineIndex> lines;  // made for the first site
  for (const vlog_parser::defines::Define& d : index().defines[id]) {
    const bool body = d.name != name && contains_word(d.code(), name);
    if (d.name != name && !body) continue;
    if (!lines) lines.emplace(text);
    const std::uint32_t start =
        std::min<std::uint32_t>(d.range.start, static_cast<std::uint32_t>(text.size()));
    const std::uint32_t line = lines->line_col(start).first;
    if (d.name == name) {
      out.push_back(
          {std::string(name), line, d.undef ? DefineSite::Kind::Undefined : DefineSite::Kind::Defined});
    } else {
      out.push_back({d.name, line, DefineSite::Kind::Body});
    }
  }
  return out;
}

std::vector<ArgumentSite> Scope::macro_argument_sites(std::span<const FileText> sources, std::uint32_t source,
                                                      std::string_view name) {
  if (source >= sources.size() || sources[source].text.find(name) == std::string_view::npos) return {};
  const auto tokens = vlog_parser::lexer::tokenize(sources[source].text);
  if (!tokens) return {};
  return argument_sites(*tokens, name);
}

std::vector<ArgumentSite> Scope::macro_argument_sites(std::uint32_t source, std::string_view name) {
  if (source >= sources_.size() || sources_[source].text.find(name) == std::string_view::npos) return {};
  const vlog_parser::lexer::TokenList* lexed = tokens(source);
  if (lexed == nullptr) return {};
  return argument_sites(*lexed, name);
}

bool is_symbol(const vlog_parser::token::Token& t, std::string_view text) {
  return t.kind == vlog_parser::token::TokenKind::Symbol && t.text == text;
}

bool is_keyword(const vlog_parser::token::Token& t, std::string_view word) {
  return t.kind == vlog_parser::token::TokenKind::Keyword && t.text == word;
}

std::optional<std::size_t> token_starting_at(const vlog_parser::lexer::TokenList& tokens,
                                             std::uint32_t start) {
  const auto all = tokens.tokens();
  const auto it =
      std::lower_bound(all.begin(), all.end(), start,
                       [](const vlog_parser::token::Token& t, std::uint32_t at) { return t.start < at; });
  if (it == all.end() || it->start != start) return std::nullopt;
  return static_cast<std::size_t>(it - all.begin());
}

std::vector<ArgumentSite> argument_sites(const vlog_parser::lexer::TokenList& tokens, std::string_view name) {
  std::vector<ArgumentSite> out;
  for (const vlog_parser::token::Token& t : tokens) {
    if (t.kind != vlog_parser::token::TokenKind::Ident || t.text.empty() || t.text.front() != '`') continue;
    const std::size_t paren = t.text.find('(');
    if (paren == std::string_view::npos || !contains_word(t.text.substr(paren + 1), name)) continue;
    std::string_view macro = support::trim_end(t.text.substr(0, paren));
    if (!macro.empty() && macro.front() == '`') macro.remove_prefix(1);
    out.push_back({std::string(macro), tokens.line_column(t).first});
  }
  return out;
}

Refusable<std::vector<TextEdit>> Scope::edits_from_spans(std::uint32_t source,
                                                         std::span<const TextRange> ranges,
                                                         std::string_view old_name,
                                                         std::string_view new_name) const {
  std::vector<TextEdit> out;
  if (source >= sources_.size()) return out;
  const std::string_view text = sources_[source].text;
  std::vector<TextRange> kept;
  for (TextRange r : ranges) {
    if (r.start != r.end) kept.push_back(r);
  }
  std::stable_sort(kept.begin(), kept.end(), [](TextRange a, TextRange b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TextRange r = kept[i];
    const bool spells = r.start <= r.end && r.end <= text.size() && is_char_boundary(text, r.start) &&
                        is_char_boundary(text, r.end) &&
                        plain_name(text.substr(r.start, r.end - r.start)) == plain_name(old_name);
    if (!spells) {
      return support::fail(
          fmt::format("tarvek found `{}` recorded at bytes {}..{} of {}, which does not spell it; the rename "
                      "was abandoned.",
                      old_name, r.start, r.end, display(sources_[source].path)));
    }
    if (i > 0 && r.start < kept[i - 1].end) {
      return support::fail(std::string("two occurrences of the name overlap; the rename was abandoned."));
    }
    out.push_back(TextEdit{r, std::string(new_name)});
  }
  return out;
}

}  // namespace vlog_refactor::scope
