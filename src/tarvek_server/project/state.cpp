#include "tarvek_server/project/state.h"

#include "tarvek_core/fs.h"
#include "tarvek_core/path.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/protocol/uri.h"
#include "vlog_linter/lint.h"
#include "vlog_linter/registry.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/text_hash.h"

namespace tarvek_server::state {

namespace {

// Splits off the next component, skipping empty and "." components.
std::string_view next_component(std::string_view path, std::size_t& pos) {
  for (;;) {
    while (pos < path.size() && path[pos] == '/') ++pos;
    const std::size_t start = pos;
    while (pos < path.size() && path[pos] != '/') ++pos;
    const std::string_view component = path.substr(start, pos - start);
    if (component != ".") return component;
  }
}

}  // namespace

std::string_view last_component(std::string_view p) {
  for (;;) {
    const std::string_view name = tarvek_core::path::file_name(p);
    if (name != ".") return name;
    p = p.substr(0, static_cast<std::size_t>(name.data() - p.data()));
  }
}

bool same_path(std::string_view a, std::string_view b) {
  if (a.starts_with('/') != b.starts_with('/')) return false;
  std::size_t pa = 0, pb = 0;
  for (;;) {
    const std::string_view ca = next_component(a, pa);
    const std::string_view cb = next_component(b, pb);
    if (ca != cb) return false;
    if (ca.empty()) return true;
  }
}

namespace {

// The default rules' findings. The run builds a semantic model of its own
// only if a rule asks for one, which none of the default rules does: so it
// need not wait for the document's model.
std::vector<vlog_linter::violation::Violation> lint_findings(const Document& d, support::WorkerPool* pool) {
  auto context =
      vlog_linter::context::LintContext::from_parse(*d.text, d.tokens.tokens(), d.file, d.line_index, d.path);
  return vlog_linter::lint(context, vlog_linter::registry::default_rules(), pool);
}

// Document::build, sharing the work out on `pool` when given. The tokens
// come first, lexed in parts and joined into lists made on the calling
// thread: their memory is then reused from one change to the next (on a
// worker it came back as fresh pages every time). The parse goes in parts;
// then the analysis, the lint run, the keyword pairing and the tables that
// need only the tokens run side by side, each sharing its own work out
// further. The document this one replaces, if any, is freed beside them:
// that took a millisecond of a large document's change on the calling
// thread, after the work.
Document build_document(std::optional<std::string> path, std::string text,
                        const analysis::WorkspaceIndex& index, support::WorkerPool* pool,
                        std::optional<Document> replaced = std::nullopt) {
  Document d;
  d.text = std::make_shared<const std::string>(std::move(text));
  auto tokens = vlog_parser::lexer::tokenize(*d.text, pool);
  vlog_parser::TolerantParse parse = tokens ? vlog_parser::parser::parse_tolerant(*tokens, d.text, pool)
                                            : vlog_parser::parse_source_tolerant(d.text);
  if (tokens) d.tokens = std::move(tokens).value();
  d.file = std::move(parse.file);
  d.diagnostics = std::move(parse.diagnostics);
  // The lexer already found every line start; only a text that does not lex is scanned again.
  d.line_index = tokens ? d.tokens.line_index() : vlog_parser::line_index::LineIndex(*d.text);
  d.path = std::move(path);
  support::for_each(pool, replaced ? 5 : 4, [&](std::size_t task) {
    switch (task) {
      case 0:
        d.semantics = analysis::analyze(d.file, *d.text, pool);
        d.external = analysis::resolve_external(d.semantics, index, pool);
        break;
      case 1:
        d.findings = lint_findings(d, pool);
        break;
      case 2:
        d.defines = vlog_parser::defines::collect_defines(d.tokens.tokens(), *d.text);
        d.protocol_lines = convert::LineTable(*d.text);
        break;
      case 3:
        if (!d.diagnostics.empty())
          d.pairing = vlog_parser::pairs::missing_end_diagnostics(
              d.keyword_pairs.emplace(vlog_parser::pairs::analyze(d.tokens.tokens())));
        break;
      default:
        replaced.reset();
        break;
    }
  });
  return d;
}

}  // namespace

Document Document::build(std::optional<std::string> path, std::string text,
                         const analysis::WorkspaceIndex& index) {
  return build_document(std::move(path), std::move(text), index, nullptr);
}

const vlog_parser::pairs::ScopeAnalysis& Document::scope_pairs() const {
  if (!keyword_pairs) keyword_pairs = vlog_parser::pairs::analyze(tokens.tokens());
  return *keyword_pairs;
}

std::uint64_t Document::text_hash() const {
  if (!hash) hash = vlog_semantic::workspace::hash_text(*text);
  return *hash;
}

std::uint32_t Document::lone_cr_line() const {
  if (!lone_cr) lone_cr = lone_crs::first_line(*text).value_or(0);
  return *lone_cr;
}

std::optional<std::string> read_file(const std::string& path) {
  auto file = tarvek_core::fs::read_text(path);
  if (!file || file->text.size() >= tarvek_core::fs::kMaxTextFileSize) return std::nullopt;
  return std::move(file->text);
}

void Workspace::set_document(std::string uri, std::string text, std::optional<std::int32_t> version) {
  support::WorkerPool* workers = text.size() >= pool_from_bytes ? &pool() : nullptr;
  engine_cache_->drop_readings();  // they read the document's old text
  auto open = documents.find(uri);
  if (open == documents.end()) {
    auto [stored, _] =
        documents.emplace(uri, build_document(uri::uri_to_path(uri), std::move(text), index(), workers));
    stored->second.version = version;
    return;
  }
  // The entry keeps its place; the document in it is handed to the build to be freed.
  std::optional<Document> replaced(std::move(open->second));
  open->second =
      build_document(uri::uri_to_path(uri), std::move(text), index(), workers, std::move(replaced));
  open->second.version = version;
}

const Document* Workspace::document(std::string_view uri) const {
  auto it = documents.find(uri);
  return it == documents.end() ? nullptr : &it->second;
}

bool Workspace::close(std::string_view uri) {
  auto it = documents.find(uri);
  if (it == documents.end()) return false;
  documents.erase(it);
  engine_cache_->drop_readings();  // they read the document's text, the disk's now
  return true;
}

std::vector<std::string> Workspace::open_uris() const {
  std::vector<std::string> out;
  out.reserve(documents.size());
  for (const auto& entry : documents) out.push_back(entry.first);
  return out;
}

protocol::OpenVersions Workspace::open_versions() const {
  protocol::OpenVersions out;
  for (const auto& [uri, document] : documents) {
    if (document.version) out.emplace_hint(out.end(), uri, *document.version);
  }
  return out;
}

std::optional<std::string> Workspace::text_of(std::string_view path) const {
  source_cache::SourceCache::Text text = shared_text_of(path);
  if (!text.text) return std::nullopt;
  return *text.text;
}

source_cache::SourceCache::Text Workspace::shared_text_of(std::string_view path) const {
  for (const auto& [uri, d] : documents) {
    if (d.path && same_path(*d.path, path)) return {d.text, d.text_hash()};
  }
  return source_cache_.text_of(std::string(path));
}

std::uint32_t Workspace::disk_lone_cr_line(std::string_view path) const {
  const source_cache::SourceCache::Text disk = source_cache_.text_of(std::string(path));
  if (!disk.text) return 0;
  auto kept = disk_lone_crs_.find(path);
  if (kept == disk_lone_crs_.end()) kept = disk_lone_crs_.emplace(std::string(path), DiskLoneCr{}).first;
  if (kept->second.text.lock() != disk.text) {
    kept->second = {disk.text, lone_crs::first_line(*disk.text).value_or(0)};
  }
  return kept->second.line;
}

std::shared_ptr<const parse_cache::ParsedText> Workspace::parsed(
    const std::string& path, std::shared_ptr<const std::string> text) const {
  return parses_.parse(path, std::move(text));
}

const plan_cache::Plan& Workspace::instantiation_plan(std::string_view path, std::string_view text,
                                                      std::uint64_t text_hash, std::string_view name) const {
  return plans_.plan(path, text, text_hash, name);
}

support::WorkerPool& Workspace::pool() const {
  if (!pool_) pool_ = std::make_unique<support::WorkerPool>(support::available_processors() - 1);
  return *pool_;
}

}  // namespace tarvek_server::state
