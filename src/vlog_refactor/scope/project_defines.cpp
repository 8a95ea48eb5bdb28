// What the project's directives say of each macro, gathered from the texts
// that define or undefine one, for the arms of every text.

#include <algorithm>
#include <memory>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_refactor/scope/defining_macros.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace {

namespace ws = vlog_semantic::workspace;

// Whether a definition in `text` ends where compilers differ (a line
// comment ending in a backslash, with more on the next line).
bool ends_disputed(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return false;
  vlog_parser::macro_text::MacroText reading(text);
  for (std::optional<vlog_parser::macro_text::MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->kind == vlog_parser::macro_text::MacroItem::Kind::Comment && item->disputed) return true;
  }
  return false;
}

// The directives of a text whose define table is `table`: a text with no
// `ifdef, `ifndef or `undefineall, and no invocation of one of `writers`
// (`invokes`), has no stretch to leave out, so its defines and undefs, read
// by the index already, are all it can tell.
Directives directives_in(std::string_view text, const vlog_parser::defines::DefineTable* table,
                         const Writers& writers, bool invokes) {
  const bool conditional =
      text.find("`if") != std::string_view::npos || text.find("`undefineall") != std::string_view::npos;
  Directives out;
  if (conditional || invokes || table == nullptr || ends_disputed(text)) {
    if (const auto lexed = vlog_parser::lexer::tokenize(text)) out = directives_of(lexed->tokens(), &writers);
    return out;
  }
  for (const vlog_parser::defines::Define& d : *table) {
    out.push_back(
        {d.undef ? Directive::Kind::Undef : Directive::Kind::Define, d.range.start, d.range.end, d.name});
  }
  return out;
}

}  // namespace

const ProjectDefines& Scope::project_defines() {
  if (kept_->defines_) return *kept_->defines_;
  const std::uint64_t around = this->around();
  const std::optional<Cache::DefinesAnswer>& kept = cache_->defines_answer_;
  if (kept && kept->index == builder_ && kept->stamp == builder_->stamp() && kept->around == around &&
      kept->more == more_predefined_) {
    kept_->defines_ = kept->defines;
    return *kept_->defines_;
  }
  std::vector<const vlog_parser::defines::Define*> definitions(macros().all().begin(), macros().all().end());
  for (const vlog_parser::defines::Define& d : outside_defines()) definitions.push_back(&d);
  // A build's `+define+` may hold directives too (`+define+M="`define X"`).
  for (const vlog_parser::defines::Define& d : predefined_) definitions.push_back(&d);
  // Which arms are compiled is what this decides, so every invocation
  // hands its words to the pasted names that may write directives.
  JoinedMacros joined(*this, JoinedMacros::Counted::Every);
  Writers writers = writers_among(definitions, joined);
  std::vector<std::string> writer_names;
  for (const auto& [name, w] : writers) writer_names.push_back(name);
  std::sort(writer_names.begin(), writer_names.end());
  const std::vector<std::uint32_t> invoking =
      writer_names.empty() ? std::vector<std::uint32_t>{} : holding_any(writer_names);
  std::vector<std::uint32_t> telling = passing(
      "holds `undefineall",
      [](std::string_view text) { return text.find("`undefineall") != std::string_view::npos; }, pool());
  const auto& tables = index().defines;
  const auto table_of = [&](std::uint32_t s) -> const vlog_parser::defines::DefineTable* {
    const std::optional<FileId> id = file_ids_[s];
    return id && ws::index(*id) < tables.size() ? &tables[ws::index(*id)] : nullptr;
  };
  for (std::uint32_t s = 0; s < sources_.size(); ++s) {
    const auto* table = table_of(s);
    if (table == nullptr || !table->empty()) telling.push_back(s);
  }
  telling.insert(telling.end(), invoking.begin(), invoking.end());
  std::sort(telling.begin(), telling.end());
  telling.erase(std::unique(telling.begin(), telling.end()), telling.end());
  // Each text is lexed once for its text, on the pool: the headers of a
  // large project nearly all define their include guard.
  Cache::Layout& layout = cache_->layout_;
  // A text's directives stand for the invocations of the writers as well.
  std::string writers_key;
  for (const std::string& name : writer_names) {
    const Writes& w = writers.at(name);
    writers_key += name + (w.anything ? "*" : ":");
    for (const Directive& d : w.directives)
      writers_key += (d.kind == Directive::Kind::Define ? "+" : "-") + d.name;
    writers_key += ';';
  }
  if (layout.directives.size() != sources_.size() || layout.directives_writers != writers_key) {
    layout.directives_writers = std::move(writers_key);
    layout.directives.assign(sources_.size(), {});
    layout.directives_read.assign(sources_.size(), std::nullopt);
  }
  std::vector<std::uint32_t> stale;
  for (const std::uint32_t s : telling) {
    if (layout.directives_read[s] != sources_[s].hash) stale.push_back(s);
  }
  constexpr std::size_t kFilesPerTask = 16;
  support::for_each_in_runs(pool(), stale.size(), kFilesPerTask, [&](std::size_t k) {
    const std::uint32_t s = stale[k];
    layout.directives[s] = directives_in(sources_[s].text, table_of(s), writers,
                                         std::binary_search(invoking.begin(), invoking.end(), s));
    layout.directives_read[s] = sources_[s].hash;
  });
  std::vector<Directives> outside;
  for (const FileText& f : outside_) {
    const bool invokes = std::any_of(writer_names.begin(), writer_names.end(), [&](const std::string& name) {
      return f.text.find("`" + name) != std::string_view::npos;
    });
    if (!invokes && f.text.find("`define") == std::string_view::npos &&
        f.text.find("`undef") == std::string_view::npos)
      continue;
    outside.push_back(directives_in(f.text, nullptr, writers, false));
  }
  std::vector<const Directives*> texts;
  texts.reserve(telling.size() + outside.size());
  for (const std::uint32_t s : telling) texts.push_back(&layout.directives[s]);
  for (const Directives& d : outside) texts.push_back(&d);
  kept_->defines_ =
      std::make_shared<const ProjectDefines>(texts, predefined_, more_predefined_, std::move(writers));
  cache_->defines_answer_ =
      Cache::DefinesAnswer{builder_, builder_->stamp(), around, more_predefined_, kept_->defines_};
  return *kept_->defines_;
}

Arms Scope::arms(std::uint32_t source, std::span<const vlog_parser::token::Token> tokens) {
  const ProjectDefines& defines = project_defines();
  const std::optional<std::uint32_t> k = unit_place(source);
  if (!k) return Arms(tokens, defines);
  return Arms(tokens, defines, &kept_->carried_->unit, *k);
}

std::optional<std::uint32_t> Scope::unit_place(std::uint32_t source) {
  if (compile_order_.empty() || source >= sources_.size()) return std::nullopt;
  const ProjectDefines& defines = project_defines();
  if (!kept_->carried_) {
    // The unit's files in its order, each read from what those before it
    // left. A file that includes a header is read with what the headers it
    // pastes write, in their place, as the pastes into a body read it; past
    // an include that reading cannot follow, what something may change is
    // no longer told. One without is read from what the project's defines
    // read of it: a text read from its define table alone, or not read,
    // holds no include. A chain of 16,000 listed files: 0.27 s cold for the
    // whole request (BM_ConnectBelowListedDefineChain).
    ++cache_->built_.units;
    kept_->carried_.emplace();
    kept_->carried_->at.assign(sources_.size(), std::nullopt);
    const Cache::Layout& layout = cache_->layout_;
    for (const std::string& path : compile_order_) {
      const std::optional<std::uint32_t> s = index_of(path);
      if (!s) {
        // A listed text the scope does not hold (too large to read) may
        // write any macro.
        const Directives unread = {Directive{Directive::Kind::Unfollowed, 0, 0, {}}};
        kept_->carried_->unit.read(&unread, defines);
        continue;
      }
      if (kept_->carried_->at[*s]) continue;
      kept_->carried_->at[*s] = kept_->carried_->unit.size();
      const Directives* directives = nullptr;
      if (sources_[*s].text.find("`include") != std::string_view::npos) {
        directives = &in_place(*s).directives;
      } else if (*s < layout.directives_read.size() && layout.directives_read[*s] == sources_[*s].hash) {
        directives = &layout.directives[*s];
      }
      kept_->carried_->unit.read(directives, defines);
    }
  }
  // A listed file that another includes is compiled there too, where other
  // defines may be in force.
  const std::optional<std::uint32_t> k = kept_->carried_->at[source];
  if (!k || !kept_->carried_->unit.carries(*k) || included_elsewhere(source)) return std::nullopt;
  return k;
}

}  // namespace vlog_refactor::scope
