#include "vlog_refactor/check/splice.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/print.h"
#include "vlog_semantic/analyze.h"

namespace vlog_refactor::check {

namespace ws = vlog_semantic::workspace;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;
using Verdict = support::Result<support::Unit, std::string>;

namespace {

using Placed = std::pair<TextRange, Piece>;

// A non-empty edit that covers part of `r`; insertions replace nothing.
bool cuts(const TextEdit& e, TextRange r) {
  return e.range.start != e.range.end && e.range.start < r.end && r.start < e.range.end;
}

// The first edit from `from` on that cuts `r`; edits are sorted and disjoint.
const TextEdit* cutting(std::span<const TextEdit> edits, std::size_t from, TextRange r) {
  for (std::size_t j = from; j < edits.size() && edits[j].range.start < r.end; ++j) {
    if (cuts(edits[j], r)) return &edits[j];
  }
  return nullptr;
}

// An edited text with what its lexical check made of it: the analysis that
// the edited index and the print after reuse.
struct Edited {
  std::uint32_t source = 0;
  std::string path;
  std::string text;
  std::shared_ptr<const vlog_semantic::Semantics> semantics;
  std::optional<vlog_parser::ast::SourceFile> tree;  // of `text`, holding its own copy
  // The ports of the old text and of the edited one.
  std::vector<PortSignature> ports_before;
  std::vector<PortSignature> ports_after;
};

class Splice {
 public:
  Splice(scope::Scope& scope, std::span<const EditGroup> groups, std::string_view action,
         std::span<const std::pair<std::uint32_t, TextRange>> droppable, const UneditedFn& unedited,
         support::WorkerPool* pool)
      : scope_(scope),
        groups_(groups),
        action_(action),
        droppable_(droppable),
        unedited_(unedited),
        pool_(pool) {}
  Splice(const Splice&) = delete;
  Splice& operator=(const Splice&) = delete;
  // The edited files' models are freed side by side too: a hundred of them
  // took 2 ms on one thread (bench_project, BM_CodeActionsAtPortFirst).
  ~Splice() {
    support::for_each(pool_, edited_.size(), [&](std::size_t k) { edited_[k] = Edited{}; });
  }

  Verdict run(std::string_view word);
  // The edited texts' parses, by source; once, after a run that proved the edit.
  std::vector<std::pair<std::uint32_t, vlog_parser::ast::SourceFile>> take_trees();

 private:
  Verdict fallback() const {
    return support::fail(fmt::format("tarvek could not verify {}, so it made no edits.", action_));
  }
  Verdict check_lexing(Edited& file, std::span<const TextEdit> edits);
  Verdict check_meaning(std::string_view word);

  scope::Scope& scope_;
  std::span<const EditGroup> groups_;
  std::string_view action_;
  std::span<const std::pair<std::uint32_t, TextRange>> droppable_;
  const UneditedFn& unedited_;
  support::WorkerPool* pool_;
  std::vector<Edited> edited_;
};

Verdict Splice::check_lexing(Edited& file, std::span<const TextEdit> edits) {
  const std::string_view old_text = scope_.sources()[file.source].text;
  const std::string shown = scope::display(file.path);
  // The old text's tokens and parse come from the caller when it made them.
  std::optional<Unedited> known = unedited_ ? unedited_(file.source) : std::nullopt;
  if (known && (known->tokens == nullptr || known->tree == nullptr || !known->tree->text ||
                *known->tree->text != old_text))
    known.reset();
  // The trees below view into the texts their tokens were lexed from.
  std::shared_ptr<const std::string> old_owned;
  std::optional<Pieces> lexed_before;
  std::vector<Placed> before;
  if (known) {
    before = piece_list(*known->tokens);
  } else {
    old_owned = std::make_shared<const std::string>(old_text);
    lexed_before = pieces(*old_owned);
    if (lexed_before) before = std::move(lexed_before->list);
  }
  const auto new_owned = std::make_shared<const std::string>(file.text);
  std::optional<Pieces> after = pieces(*new_owned);
  if ((!known && !lexed_before) || !after) {
    return support::fail(fmt::format("{} would no longer lex after {}; no edits were made.", shown, action_));
  }
  std::size_t first = 0;  // the first edit that may still cut a piece
  for (const auto& [range, p] : before) {
    while (first < edits.size() && edits[first].range.end <= range.start) ++first;
    const bool droppable =
        std::find(droppable_.begin(), droppable_.end(), std::pair(file.source, range)) != droppable_.end();
    if (cutting(edits, first, range) && std::holds_alternative<piece::Comment>(p) && !droppable) {
      return support::fail(
          fmt::format("{} would delete {} in {}; comments are never dropped, so nothing was edited.", action_,
                      describe(p), shown));
    }
  }
  std::vector<Pieces> replacements;
  replacements.reserve(edits.size());
  for (const TextEdit& e : edits) {
    std::optional<Pieces> lexed = pieces(e.new_text);
    if (!lexed)
      return support::fail(
          fmt::format("{} would write text that does not lex; no edits were made.", action_));
    replacements.push_back(std::move(*lexed));
  }
  std::vector<Piece> expected;
  expected.reserve(after->list.size());
  std::size_t emitted = 0;
  const auto emit_up_to = [&](std::uint32_t start) {
    for (; emitted < edits.size() && edits[emitted].range.start <= start; ++emitted) {
      for (const Placed& p : replacements[emitted].list) expected.push_back(p.second);
    }
  };
  first = 0;
  for (const auto& [range, p] : before) {
    emit_up_to(range.start);
    while (first < edits.size() && edits[first].range.end <= range.start) ++first;
    if (!cutting(edits, first, range)) expected.push_back(p);
  }
  emit_up_to(static_cast<std::uint32_t>(-1));
  std::vector<Piece> written;
  written.reserve(after->list.size());
  for (const Placed& p : after->list) written.push_back(p.second);
  if (auto refusal = compare_pieces(expected, written, action_, shown))
    return support::fail(std::move(*refusal));
  std::size_t problems_before = 0;
  if (known) {
    problems_before = known->problems;
    file.ports_before = port_signatures(*known->tree, old_text);
  } else {
    const vlog_parser::TolerantParse parsed_before =
        vlog_parser::parser::parse_tolerant(lexed_before->tokens, old_owned);
    problems_before = parsed_before.diagnostics.size();
    file.ports_before = port_signatures(parsed_before.file, *old_owned);
  }
  vlog_parser::TolerantParse parsed = vlog_parser::parser::parse_tolerant(after->tokens, new_owned);
  file.ports_after = port_signatures(parsed.file, *new_owned);
  if (parsed.diagnostics.size() > problems_before) {
    return support::fail(fmt::format("{} would leave {} unparseable; no edits were made.", action_, shown));
  }
  file.semantics =
      std::make_shared<const vlog_semantic::Semantics>(vlog_semantic::analyze(parsed.file, *new_owned));
  file.tree = std::move(parsed.file);
  return support::Unit{};
}

// The prints of the watched files are made and compared side by side on the
// pool; what reads or fills the scope's cache and the edited index's lists
// (analyses, resolutions) is done before, on the calling thread. The first
// difference in file order is the answer, as when compared one by one.
Verdict Splice::check_meaning(std::string_view word) {
  const auto sources = scope_.sources();
  const Shifts shifts = Shifts::make(sources, groups_, "");
  const Excluded skip = excluded(sources, groups_);
  const auto ranges = [](const auto& by_path, std::string_view path) {
    const auto it = by_path.find(path);
    return it == by_path.end() ? std::span<const TextRange>{} : std::span<const TextRange>(it->second);
  };
  // Every edited file, and every other that holds the word, which the scope's
  // cache keeps per text.
  std::vector<std::uint32_t> watched = scope_.passing(
      fmt::format("holds {}", word), [&](std::string_view text) { return scope::contains_word(text, word); },
      pool_);
  for (const EditGroup& g : groups_) watched.push_back(g.first);
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  for (std::uint32_t w : watched) {
    if (w >= sources.size() || !scope_.analysis(w)) return fallback();
  }
  std::unordered_map<std::string_view, const Edited*> first_edited;
  for (const Edited& e : edited_) first_edited.try_emplace(e.path, &e);
  const auto edited_at = [&](std::string_view path) -> const Edited* {
    const auto it = first_edited.find(path);
    return it == first_edited.end() ? nullptr : it->second;
  };
  std::vector<std::pair<std::string_view, const vlog_semantic::Semantics*>> models;
  models.reserve(edited_.size());
  for (const Edited& e : edited_) {
    if (!e.semantics) return fallback();
    models.emplace_back(e.path, e.semantics.get());
  }
  std::optional<ws::IndexOverlay> index(scope_.edited_index(models, pool_));
  const ws::WorkspaceIndex& base = index->base();
  // What each watched file means after the edit: its model and its names
  // resolved against the edited index.
  struct After {
    std::shared_ptr<const vlog_semantic::Semantics> semantics;
    ws::ExternalResolutions externals;
  };
  std::vector<After> after(watched.size());
  for (std::size_t k = 0; k < watched.size(); ++k) {
    const FileText file = sources[watched[k]];
    const Edited* e = edited_at(file.path);
    after[k].semantics = e ? e->semantics : scope_.semantics_of(file.path, file.text);
    after[k].externals = ws::resolve_external(after[k].semantics->references, *index);
  }
  const Shifts none;
  std::vector<std::optional<std::string>> differences(watched.size());
  // The edited index, which the prints no longer read, is freed beside them
  // by the job's last index.
  support::for_each(pool_, watched.size() + 1, [&](std::size_t k) {
    if (k == watched.size()) {
      index.reset();
      return;
    }
    const std::string_view path = sources[watched[k]].path;
    const scope::Analysis* a = scope_.cached(watched[k]);
    const Edited* e = edited_at(path);
    const Print old_print =
        print(*a->semantics, a->externals, scope_.index(), path, shifts, ranges(skip.before, path),
              e ? e->ports_before : std::span<const PortSignature>{});
    const Print new_print =
        print(*after[k].semantics, after[k].externals, base, path, none, ranges(skip.after, path),
              e ? e->ports_after : std::span<const PortSignature>{});
    differences[k] = Print::first_difference(old_print, new_print);
  });
  for (std::size_t k = 0; k < watched.size(); ++k) {
    if (!differences[k]) continue;
    return support::fail(fmt::format("{} would change what {} means in {}; no edits were made.", action_,
                                     *differences[k], scope::display(sources[watched[k]].path)));
  }
  return support::Unit{};
}

Verdict Splice::run(std::string_view word) {
  const auto sources = scope_.sources();
  edited_.reserve(groups_.size());
  for (const auto& [source, edits] : groups_) {
    if (source >= sources.size()) return fallback();
    std::optional<std::string> text = vlog_refactor::apply(sources[source].text, edits);
    if (!text) return fallback();
    edited_.push_back({source, std::string(sources[source].path), std::move(*text), nullptr, {}, {}, {}});
  }
  // Each file's check reads only its own texts, so the files are checked side
  // by side; the first refusal in group order is the answer.
  std::vector<std::optional<Verdict>> lexing(groups_.size());
  support::for_each(pool_, groups_.size(),
                    [&](std::size_t k) { lexing[k] = check_lexing(edited_[k], groups_[k].second); });
  for (std::optional<Verdict>& r : lexing) {
    if (!*r) return std::move(*r);
  }
  return check_meaning(word);
}

std::vector<std::pair<std::uint32_t, vlog_parser::ast::SourceFile>> Splice::take_trees() {
  std::vector<std::pair<std::uint32_t, vlog_parser::ast::SourceFile>> out;
  for (Edited& e : edited_) {
    if (e.tree) out.emplace_back(e.source, std::move(*e.tree));
  }
  return out;
}

}  // namespace

std::string describe(const Piece& p) {
  if (const auto* t = std::get_if<piece::Token>(&p)) return fmt::format("the token `{}`", t->text);
  return fmt::format("the comment `{}`", std::get<piece::Comment>(p).text);
}

std::optional<std::string> compare_pieces(std::span<const Piece> expected, std::span<const Piece> written,
                                          std::string_view action, std::string_view shown) {
  const std::size_t common = std::min(expected.size(), written.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (expected[i] == written[i]) continue;
    return fmt::format("{} would write {} where {} belongs in {}; no edits were made.", action,
                       describe(written[i]), describe(expected[i]), shown);
  }
  if (written.size() > common) {
    return fmt::format("{} would add {} to {}, which is not part of the edit; no edits were made.", action,
                       describe(written[common]), shown);
  }
  if (expected.size() > common) {
    return fmt::format("{} would lose {} in {}; no edits were made.", action, describe(expected[common]),
                       shown);
  }
  return std::nullopt;
}

std::vector<Placed> piece_list(const vlog_parser::lexer::TokenList& tokens) {
  std::vector<Placed> out;
  out.reserve(tokens.size());
  for (const Token& t : tokens) {
    for (const vlog_parser::token::Comment& c : t.leading()) {
      out.emplace_back(TextRange{c.start, c.end}, piece::Comment{c.text});
    }
    if (t.kind != TokenKind::Eof) out.emplace_back(TextRange{t.start, t.end}, piece::Token{t.text, t.kind});
    if (const vlog_parser::token::Comment* c = t.trailing()) {
      out.emplace_back(TextRange{c->start, c->end}, piece::Comment{c->text});
    }
  }
  const auto before = [](const Placed& a, const Placed& b) {
    return a.first.start != b.first.start ? a.first.start < b.first.start : a.first.end < b.first.end;
  };
  // The lexer hands the pieces out in text order but for rare cases; sorting
  // a sorted list would still merge it through a buffer.
  if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
  return out;
}

std::optional<Pieces> pieces(std::string_view text) {
  auto lexed = vlog_parser::lexer::tokenize(text);
  if (!lexed) return std::nullopt;
  Pieces out{std::move(lexed).value(), {}};
  out.list = piece_list(out.tokens);
  return out;
}

Excluded excluded(std::span<const FileText> sources, std::span<const EditGroup> groups) {
  Excluded out;
  for (const auto& [source, edits] : groups) {
    if (source >= sources.size()) continue;
    const std::string path(sources[source].path);
    std::vector<TextRange>& before = out.before[path];
    std::vector<TextRange>& after = out.after[path];
    std::int64_t growth = 0;
    for (const TextEdit& e : edits) {
      before.push_back(e.range);
      const std::int64_t s = std::max<std::int64_t>(0, static_cast<std::int64_t>(e.range.start) + growth);
      const std::int64_t end = s + static_cast<std::int64_t>(e.new_text.size());
      const auto start = static_cast<std::uint32_t>(std::min<std::int64_t>(s, UINT32_MAX));
      after.push_back(end > UINT32_MAX ? TextRange{start, start}
                                       : TextRange{start, static_cast<std::uint32_t>(end)});
      growth += static_cast<std::int64_t>(e.new_text.size()) -
                static_cast<std::int64_t>(e.range.end - e.range.start);
    }
  }
  return out;
}

Verdict verify_splice(scope::Scope& scope, std::span<const EditGroup> groups, std::string_view word,
                      std::string_view action, std::span<const std::pair<std::uint32_t, TextRange>> droppable,
                      const UneditedFn& unedited,
                      std::vector<std::pair<std::uint32_t, vlog_parser::ast::SourceFile>>* edited,
                      support::WorkerPool* pool) {
  Splice splice(scope, groups, action, droppable, unedited, pool);
  Verdict verdict = splice.run(word);
  if (verdict && edited != nullptr) *edited = splice.take_trees();
  return verdict;
}

}  // namespace vlog_refactor::check
