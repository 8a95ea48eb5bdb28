#include "vlog_refactor/scope/scope.h"

#include <fmt/format.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <variant>

#include "support/overloaded.h"
#include "support/unicode.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/word_index.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/path_order.h"
#include "vlog_semantic/text_hash.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

bool holds(TextRange r, std::uint32_t offset) { return r.start <= offset && offset < r.end; }

// The files whose models and tokens a cache keeps: the files of a few
// operations on names used in a hundred files, about 40 MB in all for files
// of 8 KB.
constexpr std::size_t kKeptFiles = 256;

constexpr std::string_view kUnresolved =
    "`{}` is not resolved to any declaration, so tarvek cannot tell what renaming it would mean.";

constexpr std::string_view kSeveral =
    "`{}` is declared in more than one indexed file; tarvek will not guess which declaration this rename "
    "means.";

// What stands before a member or hierarchical tail, as written: `o.` for
// `o.x`, `cfg.env.` for `cfg.env.x`; empty when more than names and dots
// lead to it (`get().x`, `q[0].x`); none when the name is no tail.
std::optional<std::string> tail_prefix(const vlog_parser::lexer::TokenList& tokens, TextRange name) {
  const std::optional<std::size_t> at = token_starting_at(tokens, name.start);
  if (!at || *at == 0 || !is_symbol(tokens[*at - 1], ".")) return std::nullopt;
  std::size_t first = *at - 1;
  while (first >= 2 && tokens[first - 1].kind == vlog_parser::token::TokenKind::Ident &&
         !tokens[first - 1].is_macro() && is_symbol(tokens[first - 2], "."))
    first -= 2;
  if (first == 0 || tokens[first - 1].kind != vlog_parser::token::TokenKind::Ident ||
      tokens[first - 1].is_macro())
    return std::string();
  std::string out;
  for (std::size_t k = first - 1; k < *at; ++k) out += tokens[k].text;
  return out;
}

}  // namespace

Cache::Cache() = default;
Cache::~Cache() = default;
Scope::Scope(Scope&&) noexcept = default;
Scope& Scope::operator=(Scope&&) noexcept = default;
Scope::~Scope() = default;

vlog_parser::defines::Define predefine(std::string_view name, std::optional<std::string_view> value) {
  using vlog_parser::defines::Define;
  // The value is the body as written: read as part of a directive, a `//` in
  // it would end the body early and hide what follows.
  std::string body(support::trim(value.value_or(std::string_view())));
  const std::string line = fmt::format("`define {}\n", name);
  if (const auto lexed = vlog_parser::lexer::tokenize(line)) {
    vlog_parser::defines::DefineTable table = vlog_parser::defines::collect_defines(lexed->tokens());
    if (table.size() == 1 && table.front().body.empty()) {
      Define d = std::move(table.front());
      d.body = std::move(body);
      d.name_range = d.range = {};
      return d;
    }
  }
  // A name no directive reads keeps its spelling, which no invocation
  // matches: the macro stays one tarvek did not find.
  return Define{std::string(name), {}, std::nullopt, std::move(body), {}, false, {}};
}

std::vector<FileText> file_texts(std::span<const Source> sources) {
  std::vector<FileText> files;
  files.reserve(sources.size());
  for (const Source& src : sources) files.push_back(FileText{src.first, src.second});
  return files;
}

Scope Scope::build(std::span<const Source> sources, Cache* cache) {
  const std::vector<FileText> files = file_texts(sources);
  return build(Project{files, nullptr, cache});
}

Scope Scope::build(const Project& project) {
  Scope s;
  Cache* cache = project.cache;
  if (!cache) {
    s.owned_ = std::make_unique<Cache>();
    cache = s.owned_.get();
  }
  s.cache_ = cache;
  if (!s.owned_) s.trimmed_.reset(cache);
  ++cache->operations_;
  s.arrange(project.sources);
  s.outside_ = project.outside;
  s.predefined_ = project.predefined;
  s.more_predefined_ = project.more_predefined;
  s.include_dirs_ = project.include_dirs;
  s.compile_order_ = project.compile_order;
  s.working_folders_ = project.working_folders;
  s.choose_index(project.index ? project.index : cache->index_);
  s.find_file_ids();
  s.share_reading(project);
  return s;
}

// A reading is kept only for a holder of the caller's, which tells that the
// texts it views stay the same and alive; the outside headers, which the
// holder need not hold, are copied into it.
void Scope::share_reading(const Project& project) {
  if (!project.holder || owned_) {
    kept_ = std::make_shared<Reading>();
    return;
  }
  Cache::ReadingKey key{project.holder.get(), builder_,         builder_->stamp(), {},
                        predefined_,          more_predefined_, include_dirs_,     compile_order_,
                        working_folders_};
  key.outside.reserve(outside_.size());
  for (const FileText& f : outside_)
    key.outside.emplace_back(f.path, f.hash ? *f.hash : ws::hash_text(f.text));
  kept_ = cache_->reading(std::move(key), project.holder);
  if (kept_->outside.size() != outside_.size()) {
    for (const FileText& f : outside_) {
      kept_->outside_paths.emplace_back(f.path);
      kept_->outside_texts.emplace_back(f.text);
    }
    for (std::size_t k = 0; k < outside_.size(); ++k)
      kept_->outside.push_back(FileText{kept_->outside_paths[k], kept_->outside_texts[k], outside_[k].hash});
  }
  outside_ = kept_->outside;
}

bool Cache::ReadingKey::operator==(const ReadingKey& o) const {
  const auto same = [](auto a, auto b) { return a.data() == b.data() && a.size() == b.size(); };
  return holder == o.holder && index == o.index && stamp == o.stamp && outside == o.outside &&
         same(predefined, o.predefined) && more_predefined == o.more_predefined &&
         same(include_dirs, o.include_dirs) && same(compile_order, o.compile_order) &&
         same(working_folders, o.working_folders);
}

// Port refactorings read the headers outside the project, navigation does
// not: a reading for each, and one more, so that neither drops the other's.
constexpr std::size_t kKeptReadings = 3;

std::shared_ptr<Reading> Cache::reading(ReadingKey key, const std::shared_ptr<const void>& holder) {
  for (KeptReading& kept : readings_) {
    if (kept.key == key) {
      kept.used = operations_;
      return kept.reading;
    }
  }
  std::erase_if(readings_, [&](const KeptReading& kept) {
    return kept.key.holder != key.holder || (kept.key.index == key.index && kept.key.stamp != key.stamp);
  });
  if (readings_.size() >= kKeptReadings) {
    readings_.erase(
        std::min_element(readings_.begin(), readings_.end(),
                         [](const KeptReading& a, const KeptReading& b) { return a.used < b.used; }));
  }
  ++built_.readings;
  readings_.push_back(KeptReading{std::move(key), holder, std::make_shared<Reading>(), operations_});
  return readings_.back().reading;
}

void Cache::drop_readings_of(const ws::IndexBuilder* index) {
  std::erase_if(readings_, [&](const KeptReading& kept) { return kept.key.index == index; });
}

namespace {

// The positions of `files` in path order, compared component by component,
// stably, of equal paths the first.
std::vector<std::uint32_t> path_order(std::span<const FileText> files) {
  std::vector<std::uint32_t> order(files.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    return ws::compare_paths(files[a].path, files[b].path) < 0;
  };
  // Callers give the files mostly in order, with the open documents last:
  // only the unordered tail is sorted, then merged in.
  const auto tail = std::is_sorted_until(order.begin(), order.end(), less);
  std::stable_sort(tail, order.end(), less);
  std::inplace_merge(order.begin(), tail, order.end(), less);
  order.erase(std::unique(order.begin(), order.end(),
                          [&](std::uint32_t a, std::uint32_t b) {
                            return ws::compare_paths(files[a].path, files[b].path) == 0;
                          }),
              order.end());
  return order;
}

}  // namespace

// Takes the sources in path order, sorting only paths the cache has not seen
// in this order before. With the rest kept too, a prepareRename over 4,000
// unchanged files fell from 8.2 to 5.2 ms (bench_project).
void Scope::arrange(std::span<const FileText> given) {
  Cache::Layout& layout = cache_->layout_;
  const bool seen = layout.paths.size() == given.size() &&
                    std::equal(given.begin(), given.end(), layout.paths.begin(),
                               [](const FileText& f, const std::string& path) { return f.path == path; });
  if (!seen) {
    layout = Cache::Layout{};
    layout.paths.reserve(given.size());
    for (const FileText& f : given) layout.paths.emplace_back(f.path);
    layout.order = path_order(given);
  }
  std::vector<std::uint64_t> hashes;
  hashes.reserve(layout.order.size());
  sources_.reserve(layout.order.size());
  for (const std::uint32_t k : layout.order) {
    FileText f = given[k];
    if (!f.hash) f.hash = ws::hash_text(f.text);
    hashes.push_back(*f.hash);
    sources_.push_back(f);
  }
  if (!seen) cache_->drop_others(sources_);
  if (hashes != layout.hashes) {
    layout.hashes = std::move(hashes);
    layout.fitting = 0;
    layout.unfitting = 0;
    layout.words_read = false;
  }
}

// The caller's index when it was built over exactly the sources; else the
// cache's own, brought up to them from the caller's so that only the texts
// that differ are analysed. What was found is kept for the same texts.
void Scope::choose_index(const ws::IndexBuilder* given) {
  Cache::Layout& layout = cache_->layout_;
  const auto fits = [&](const ws::IndexBuilder& b) {
    if (b.stamp() == layout.fitting) return true;
    if (b.stamp() == layout.unfitting) return false;
    const bool built = b.built_from(sources_);
    (built ? layout.fitting : layout.unfitting) = b.stamp();
    return built;
  };
  if (given && fits(*given)) {
    builder_ = given;
    if (cache_->base_) cache_->drop_readings_of(&*cache_->base_);
    cache_->base_.reset();
    return;
  }
  if (!cache_->base_) {
    ++cache_->built_.indexes;
    if (given) {
      cache_->base_.emplace(*given);
    } else {
      cache_->base_.emplace();
    }
  }
  if (cache_->base_->stamp() != layout.fitting) {
    ++cache_->built_.indexes;
    cache_->drop_readings_of(&*cache_->base_);
    cache_->base_->update(sources_);
    layout.fitting = cache_->base_->stamp();
  }
  builder_ = &*cache_->base_;
}

// The index's file id of each source, kept while the paths and the index
// stay the same.
void Scope::find_file_ids() {
  Cache::Layout& layout = cache_->layout_;
  if (layout.ids_stamp != builder_->stamp()) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    const WorkspaceIndex& index = this->index();
    ids.reserve(index.files.size());
    for (std::uint32_t i = 0; i < index.files.size(); ++i) ids.insert_or_assign(index.files[i], i);
    layout.file_ids.clear();
    layout.file_ids.reserve(sources_.size());
    for (const FileText& f : sources_) {
      const auto it = ids.find(f.path);
      layout.file_ids.push_back(it == ids.end() ? std::nullopt : std::optional<FileId>(FileId{it->second}));
    }
    layout.ids_stamp = builder_->stamp();
  }
  file_ids_ = layout.file_ids;
}

const WorkspaceIndex& Scope::index() const { return builder_->index(); }

// A signal's rename over 4,000 files: 2.4 ms with the words read, against
// 30 ms reading every text (bench_project, BM_RenameSignal).
std::vector<std::uint32_t> Scope::holding(std::string_view part) {
  if (owned_ || !is_word(part)) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < sources_.size(); ++i) {
      if (sources_[i].text.find(part) != std::string_view::npos) out.push_back(i);
    }
    return out;
  }
  return words().holding(part);
}

// Without a cache of the caller's, a few words are found by reading every
// text; an alias chain asks one a link, and past this many questions
// reading each text's words once costs less.
constexpr std::size_t kWordsAskedBeforeIndex = 64;

std::vector<std::uint32_t> Scope::holding_word(std::string_view word) {
  if (!is_word(word) || (owned_ && ++words_asked_ <= kWordsAskedBeforeIndex)) return holding(word);
  const std::string asked(word);
  return words().holding_any(std::span(&asked, 1));
}

const WordIndex& Scope::words() {
  if (!cache_->words_) cache_->words_ = std::make_unique<WordIndex>();
  if (!cache_->layout_.words_read) {
    const std::uint64_t before = cache_->words_->texts_read();
    cache_->words_->update(sources_, cache_->pool_);
    texts_worded_ += cache_->words_->texts_read() - before;
    if (cache_->words_->texts_read() != before) ++cache_->built_.word_indexes;
    cache_->layout_.words_read = true;
  }
  return *cache_->words_;
}

// Reading every text's words once for a question costs about what making
// the index of them costs: without a cache of the caller's, the first
// question reads them, and the index answers every later one (every guard of
// a class pasting many headers asks which texts paste its header).
std::vector<std::uint32_t> Scope::holding_any(std::span<const std::string> words) {
  if (owned_ && !any_asked_) {
    any_asked_ = true;
    const std::unordered_set<std::string_view> wanted(words.begin(), words.end());
    std::vector<std::uint32_t> out;
    texts_worded_ += sources_.size();
    for (std::uint32_t i = 0; i < sources_.size(); ++i) {
      const std::vector<std::string_view> held = words_of(sources_[i].text);
      if (std::any_of(held.begin(), held.end(), [&](std::string_view w) { return wanted.contains(w); }))
        out.push_back(i);
    }
    return out;
  }
  return this->words().holding_any(words);
}

std::span<const vlog_parser::defines::Define> Scope::outside_defines() {
  if (!kept_->outside_defines_) {
    kept_->outside_defines_.emplace();
    for (const FileText& f : outside_) {
      const auto lexed = vlog_parser::lexer::tokenize(f.text);
      if (!lexed) continue;
      vlog_parser::defines::DefineTable table = vlog_parser::defines::collect_defines(lexed->tokens());
      std::move(table.begin(), table.end(), std::back_inserter(*kept_->outside_defines_));
    }
  }
  return *kept_->outside_defines_;
}

const MacroIndex& Scope::macros() {
  if (!cache_->macros_ || cache_->macros_stamp_ != builder_->stamp()) {
    ++cache_->built_.macro_indexes;
    cache_->macros_ = std::make_unique<MacroIndex>(index());
    cache_->macros_stamp_ = builder_->stamp();
  }
  return *cache_->macros_;
}

// Drops the least recently used entries until `keep` are left. Runs once
// per operation, so that an operation that reads thousands of files pays for
// one pass, not one per file.
void Cache::drop_to(std::size_t keep) {
  if (semantics_.size() <= keep) return;
  std::vector<std::pair<std::uint64_t, const std::string*>> by_use;
  by_use.reserve(semantics_.size());
  for (const auto& [path, entry] : semantics_) by_use.emplace_back(entry.used, &path);
  const std::size_t drop = semantics_.size() - keep;
  std::nth_element(by_use.begin(), by_use.begin() + static_cast<std::ptrdiff_t>(drop), by_use.end());
  std::vector<std::string> dropped;
  dropped.reserve(drop);
  for (std::size_t k = 0; k < drop; ++k) dropped.push_back(*by_use[k].second);
  for (const std::string& path : dropped) semantics_.erase(path);
}

void Cache::trim() { drop_to(kKeptFiles); }

// Runs when the project's paths change, so that files removed or renamed do
// not wait for the bound to push them out.
void Cache::drop_others(std::span<const FileText> sources) {
  std::erase_if(semantics_, [&](const auto& kept) {
    const auto it = std::lower_bound(
        sources.begin(), sources.end(), kept.first,
        [](const FileText& f, std::string_view p) { return ws::compare_paths(f.path, p) < 0; });
    return it == sources.end() || it->path != kept.first;
  });
}

std::size_t Cache::answers() const {
  std::size_t out = 0;
  for (const Passing& p : layout_.passing) out += p.tested.size();
  return out;
}

std::shared_ptr<const vlog_semantic::Semantics> Scope::semantics_of(std::string_view path,
                                                                    std::string_view text, bool keep) {
  return semantics_of(path, text, ws::hash_text(text), keep);
}

std::shared_ptr<const vlog_semantic::Semantics> Scope::semantics_of(const FileText& file) {
  return semantics_of(file.path, file.text, file.hash ? *file.hash : ws::hash_text(file.text), true);
}

std::shared_ptr<const vlog_semantic::Semantics> Scope::semantics_of(std::string_view path,
                                                                    std::string_view text, std::uint64_t hash,
                                                                    bool keep) {
  auto it = cache_->semantics_.find(std::string(path));
  if (it != cache_->semantics_.end() && it->second.hash == hash && it->second.semantics) {
    it->second.used = cache_->operations_;
    return it->second.semantics;
  }
  auto [tree, table] = ws::parse_and_collect(text);
  auto made = std::make_shared<const vlog_semantic::Semantics>(vlog_semantic::analyze(tree, *tree.text));
  if (!keep) return made;
  if (it == cache_->semantics_.end()) {
    cache_->semantics_.emplace(std::string(path),
                               Cache::Entry{hash, made, nullptr, cache_->operations_, nullptr});
  } else if (it->second.hash == hash) {
    it->second.semantics = made;
    it->second.used = cache_->operations_;
  } else {
    it->second = Cache::Entry{hash, made, nullptr, cache_->operations_, nullptr};
  }
  return made;
}

Cache::Entry& Scope::entry_of(std::uint32_t source) {
  const FileText file = sources_[source];
  const std::uint64_t hash = file.hash ? *file.hash : ws::hash_text(file.text);
  Cache::Entry& entry = cache_->semantics_[std::string(file.path)];
  if (entry.hash != hash) entry = Cache::Entry{hash, nullptr, nullptr, 0, nullptr};
  entry.used = cache_->operations_;
  return entry;
}

const vlog_parser::lexer::TokenList* Scope::tokens(std::uint32_t source) {
  if (source >= sources_.size()) return nullptr;
  auto held = kept_->lexed_.find(source);
  if (held == kept_->lexed_.end()) {
    Cache::Entry& entry = entry_of(source);
    if (!entry.lexed) {
      auto lexed = std::make_shared<Cache::Lexed>();
      lexed->text = sources_[source].text;
      if (auto t = vlog_parser::lexer::tokenize(lexed->text)) lexed->tokens.emplace(std::move(t).value());
      entry.lexed = std::move(lexed);
    }
    held = kept_->lexed_.emplace(source, entry.lexed).first;
  }
  return held->second->tokens ? &*held->second->tokens : nullptr;
}

std::shared_ptr<const Parsed> Parsed::make(std::string_view text) {
  auto owned = std::make_shared<const std::string>(text);
  auto lexed = vlog_parser::lexer::tokenize(*owned);
  std::optional<vlog_parser::lexer::TokenList> tokens;
  if (lexed) tokens.emplace(std::move(lexed).value());
  vlog_parser::TolerantParse parse = tokens ? vlog_parser::parser::parse_tolerant(*tokens, owned)
                                            : vlog_parser::parse_source_tolerant(owned);
  return std::make_shared<const Parsed>(Parsed{std::move(tokens), std::move(parse)});
}

// A port removal asked again after a change parses none of the hundred
// unchanged files that instantiate the module: 13 ms of work on the pool
// (bench_project, BM_CodeActionsAtPortFirst).
std::vector<std::shared_ptr<const Parsed>> Scope::parses(std::span<const std::uint32_t> sources,
                                                         support::WorkerPool* pool) {
  std::vector<std::shared_ptr<const Parsed>> out(sources.size());
  std::vector<Cache::Entry*> entries(sources.size(), nullptr);
  std::vector<std::size_t> missing;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    if (sources[k] >= sources_.size()) continue;
    Cache::Entry& entry = entry_of(sources[k]);
    entries[k] = &entry;
    if (entry.parsed) {
      out[k] = entry.parsed;
    } else {
      missing.push_back(k);
    }
  }
  support::for_each(pool, missing.size(), [&](std::size_t i) {
    out[missing[i]] = Parsed::make(sources_[sources[missing[i]]].text);
  });
  for (const std::size_t k : missing) entries[k]->parsed = out[k];
  return out;
}

const Analysis* Scope::analysis(std::uint32_t source) {
  if (source >= sources_.size()) return nullptr;
  if (const Analysis* done = cached(source)) return done;
  auto a = std::make_unique<Analysis>();
  a->semantics = semantics_of(sources_[source]);
  a->externals = ws::resolve_external(a->semantics->references, index());
  ++cache_->built_.analyses;
  return kept_->analyses_.emplace(source, std::move(a)).first->second.get();
}

const Analysis* Scope::cached(std::uint32_t source) const {
  const auto it = kept_->analyses_.find(source);
  return it == kept_->analyses_.end() ? nullptr : it->second.get();
}

// The sources are in path order without equal paths: a binary search.
std::optional<std::uint32_t> Scope::index_of(std::string_view path) const {
  const auto it = std::lower_bound(
      sources_.begin(), sources_.end(), path,
      [](const FileText& f, std::string_view p) { return ws::compare_paths(f.path, p) < 0; });
  if (it == sources_.end() || ws::compare_paths(it->path, path) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(it - sources_.begin());
}

bool Scope::is_outside(std::uint32_t source) const {
  if (source >= sources_.size()) return false;
  return std::any_of(outside_.begin(), outside_.end(), [&](const FileText& f) {
    return ws::compare_paths(f.path, sources_[source].path) == 0;
  });
}

ws::IndexOverlay Scope::edited_index(
    std::span<const std::pair<std::string_view, const vlog_semantic::Semantics*>> edited,
    support::WorkerPool* pool) const {
  std::vector<std::pair<FileId, const vlog_semantic::Semantics*>> replaced;
  replaced.reserve(edited.size());
  for (const auto& [path, semantics] : edited) {
    const std::optional<std::uint32_t> source = index_of(path);
    if (source && file_ids_[*source]) replaced.emplace_back(*file_ids_[*source], semantics);
  }
  return ws::IndexOverlay(index(), replaced, pool);
}

Refusable<Located> Scope::locate(std::string_view path, std::uint32_t offset) {
  const std::optional<std::uint32_t> source = index_of(path);
  if (!source) {
    return support::fail(fmt::format(
        "{} is not one of the files tarvek indexes; nothing outside the project scope can be renamed.",
        display(path)));
  }
  const Analysis* a = analysis(*source);
  if (!a) return support::fail(std::string("the file could not be analyzed."));
  const auto& sem = *a->semantics;
  for (std::uint32_t i = 0; i < sem.references.size(); ++i) {
    const model::Reference& ref = sem.references[i];
    if (!holds(ref.range, offset)) continue;
    const std::string& name = ref.name;
    if (const auto hidden = hidden_by_pasted(*source, i))
      return declaration(hidden->first, hidden->second, ref.range);
    return std::visit(support::overloaded{
                          [&](const model::resolution::Local& l) -> Refusable<Located> {
                            return bound_in_arms(*source, l.symbol, ref.range, name);
                          },
                          [&](const model::resolution::Paths&) -> Refusable<Located> {
                            return outward_declaration(*source, i);
                          },
                          [&](const model::resolution::Inherited&) -> Refusable<Located> {
                            return inherited_declaration(*source, i);
                          },
                          [&](const model::resolution::Unresolved&) -> Refusable<Located> {
                            if (const auto pasted = pasted_declaration(*source, i))
                              return declaration(pasted->first, pasted->second, ref.range);
                            return support::fail(fmt::format(fmt::runtime(kUnresolved), name));
                          },
                      },
                      ref.resolution);
  }
  for (std::uint32_t k = 0; k < sem.symbols.size(); ++k) {
    if (holds(sem.symbols[k].name_range, offset)) {
      return declaration(*source, model::SymbolId{k}, sem.symbols[k].name_range);
    }
  }
  if (const vlog_parser::lexer::TokenList* tokens = this->tokens(*source)) {
    for (const vlog_parser::token::Token& use : *tokens) {
      if (use.start <= offset && offset < use.end && use.has_macro_args())
        return argument_declaration(*source, use, offset);
    }
  }
  return support::fail(std::string("there is no symbol to rename at this position."));
}

Refusable<Located> Scope::outward_declaration(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size())
    return support::fail(std::string("there is no symbol to rename at this position."));
  const model::Reference& r = a->semantics->references[ref];
  // What the name means outside its class once no base declares it.
  if (const auto* inh = std::get_if<model::resolution::Inherited>(&r.resolution)) {
    if (!inh->outer && inh->paths.empty())
      return support::fail(fmt::format(fmt::runtime(kUnresolved), r.name));
    auto outside = outside_meaning(source, ref);
    if (!outside) return support::fail(std::move(outside).error());
    if (*outside) return declaration((*outside)->first, (*outside)->second, r.range);
    return support::fail(fmt::format(
        "`{}` is declared outside the files tarvek indexes, so a rename here would only be half a "
        "rename.",
        r.name));
  }
  const ws::ExternalTarget* t = a->externals.get(model::ReferenceId{ref});
  if (!t || std::holds_alternative<ws::target::Missing>(*t)) {
    if (const auto pasted = pasted_declaration(source, ref))
      return declaration(pasted->first, pasted->second, r.range);
    // A member read through a handle, an interface or an instance whose
    // declaration the index does not list under that type may still be
    // declared in the project: in a base class, or in a header its class
    // pastes.
    const vlog_parser::lexer::TokenList* tokens = this->tokens(source);
    if (const std::optional<std::string> prefix = tokens ? tail_prefix(*tokens, r.range) : std::nullopt) {
      if (prefix->empty()) {
        return support::fail(fmt::format(
            "tarvek cannot follow the path before `{}` to its declaration, so it cannot tell what renaming "
            "it would mean.",
            r.name));
      }
      return support::fail(
          fmt::format("tarvek cannot follow `{}` to the declaration of `{}`, so it cannot tell what renaming "
                      "it would mean.",
                      *prefix, r.name));
    }
    return support::fail(fmt::format(
        "`{}` is declared outside the files tarvek indexes, so a rename here would only be half a "
        "rename.",
        r.name));
  }
  if (std::holds_alternative<ws::target::Multiple>(*t))
    return support::fail(fmt::format(fmt::runtime(kSeveral), r.name));
  return indexed_declaration(std::get<ws::target::Single>(*t).def, r.name, r.range);
}

// A declaration the design leaves out leaves the name to what it means
// around it.
Refusable<Located> Scope::bound_in_arms(std::uint32_t source, model::SymbolId symbol, TextRange use,
                                        const std::string& name) {
  const ArmBinding arms = arm_binding(source, symbol, use);
  if (arms.kind == ArmBinding::Kind::Undecided)
    return support::fail(undecided_binding(source, arms, use, name) + "; the rename was abandoned.");
  if (arms.kind == ArmBinding::Kind::Stands) return declaration(source, symbol, use);
  if (arms.meant) return declaration(arms.meant->first, arms.meant->second, use);
  return support::fail(fmt::format(fmt::runtime(kUnresolved), name));
}

// A name in the arguments of a macro invocation, resolved where the
// invocation stands.
Refusable<Located> Scope::argument_declaration(std::uint32_t source, const vlog_parser::token::Token& use,
                                               std::uint32_t offset) {
  const std::optional<MacroArguments> args = macro_arguments(use);
  if (!args) return support::fail(std::string("there is no symbol to rename at this position."));
  const auto tokens = args->tokens.tokens();
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const vlog_parser::token::Token& t = tokens[k];
    const TextRange range{args->base + t.start, args->base + t.end};
    if (t.kind != vlog_parser::token::TokenKind::Ident || t.is_macro() || !holds(range, offset)) continue;
    const std::string name(plain_name(t.text));
    // A bare name: the nearest declaration, a header's pasted on the way
    // included; what the walk leaves (an import, a base) is read as written.
    const auto nearest =
        is_selected(tokens, k)
            ? std::nullopt
            : nearest_local(source, scope_at(*analysis(source)->semantics, use.start), use.start, name);
    if (nearest && nearest->declared.first == source)
      return bound_in_arms(source, nearest->declared.second, range, name);
    if (nearest) return declaration(nearest->declared.first, nearest->declared.second, range);
    const Resolved r = resolve_argument(*analysis(source)->semantics, index(), tokens, k, use.start);
    if (r.local && !is_selected(tokens, k)) return bound_in_arms(source, *r.local, range, name);
    if (r.local) return declaration(source, *r.local, range);
    if (r.inherited && r.inherited->from) {
      const ClassBody cls(source, *r.inherited->from);
      auto member = r.above ? member_above(cls, name) : member_in(cls, name);
      if (!member) return support::fail(std::move(member).error());
      if (*member) return declaration((*member)->first, (*member)->second, range);
    }
    if (r.defs.size() == 1) return indexed_declaration(r.defs.front(), name, range);
    if (r.defs.size() > 1) return support::fail(fmt::format(fmt::runtime(kSeveral), name));
    return support::fail(fmt::format(fmt::runtime(kUnresolved), name));
  }
  return support::fail(std::string("there is no symbol to rename at this position."));
}

Refusable<Located> Scope::indexed_declaration(const ws::Def& def, const std::string& name, TextRange range) {
  std::optional<std::uint32_t> declaring;
  if (ws::index(def.file) < index().files.size()) declaring = index_of(index().files[ws::index(def.file)]);
  if (!declaring) return support::fail(fmt::format("`{}`'s declaring file is not in scope.", name));
  if (!analysis(*declaring)) return support::fail(std::string("the declaring file could not be analyzed."));
  if (const auto found = indexed_symbol(def)) return declaration(found->first, found->second, range);
  return support::fail(fmt::format("tarvek cannot locate the declaration of `{}`.", name));
}

std::optional<std::pair<std::uint32_t, model::SymbolId>> Scope::indexed_symbol(const ws::Def& def) {
  if (ws::index(def.file) >= index().files.size()) return std::nullopt;
  const std::optional<std::uint32_t> declaring = index_of(index().files[ws::index(def.file)]);
  const Analysis* d = declaring ? analysis(*declaring) : nullptr;
  if (!d) return std::nullopt;
  const auto& symbols = d->semantics->symbols;
  for (std::uint32_t k = 0; k < symbols.size(); ++k) {
    if (holds(symbols[k].name_range, def.name_range.start)) return std::pair(*declaring, model::SymbolId{k});
  }
  return std::nullopt;
}

Refusable<Located> Scope::declaration(std::uint32_t source, model::SymbolId symbol, TextRange range) {
  const Analysis* a = analysis(source);
  if (!a) return support::fail(std::string("the declaring file could not be analyzed."));
  if (model::index(symbol) >= a->semantics->symbols.size()) {
    return support::fail(std::string("there is no symbol to rename at this position."));
  }
  const model::Symbol& sym = a->semantics->symbol(symbol);
  if (sym.name_range.start == sym.name_range.end) {
    return support::fail(fmt::format(
        "tarvek cannot find where `{}` is spelled in its declaration, so it will not edit it.", sym.name));
  }
  if (sym.scope == model::kRootScope) {
    const auto it = index().defs.find(sym.name);
    if (it != index().defs.end() && it->second.size() >= 2) {
      return support::fail(fmt::format(fmt::runtime(kSeveral), sym.name));
    }
  }
  return Located{sym.name, source, range, symbol};
}

std::string_view last_name(std::string_view scoped) {
  const std::size_t k = scoped.rfind("::");
  return k == std::string_view::npos ? scoped : scoped.substr(k + 2);
}

std::string display(std::string_view path) {
  while (true) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() > 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
      continue;
    }
    break;
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || !support::is_valid_utf8(last)) return "?";
  return std::string(last);
}

// From this length on a part is searched by skipping: a module name over the
// 32 MB of bench_project's 4,000 files, which a search for its first byte
// stops in at nearly every name.
constexpr std::size_t kSkipFrom = 4;

std::size_t find_spelling(std::string_view text, std::string_view part, std::size_t from) {
  if (part.size() < kSkipFrom) return text.find(part, from);
  if (from > text.size()) return std::string_view::npos;
  const void* at = ::memmem(text.data() + from, text.size() - from, part.data(), part.size());
  return at == nullptr ? std::string_view::npos
                       : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

bool contains_word(std::string_view text, std::string_view word) {
  return find_word(text, word) != std::string_view::npos;
}

std::size_t find_word(std::string_view text, std::string_view word, std::size_t from) {
  if (word.empty() || from > text.size()) return std::string_view::npos;
  for (std::size_t at = find_spelling(text, word, from); at != std::string_view::npos;
       at = find_spelling(text, word, at + 1)) {
    const bool before = at > 0 && vlog_parser::token::is_identifier_byte(text[at - 1]);
    const std::size_t after = at + word.size();
    const bool following = after < text.size() && vlog_parser::token::is_identifier_byte(text[after]);
    if (!before && !following) return at;
  }
  return std::string_view::npos;
}

}  // namespace vlog_refactor::scope
