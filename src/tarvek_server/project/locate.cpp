/*
 * Turns byte offsets in project files into editor positions, and finds where an indexed definition
 * stands in a document edited since. The Locator fills one cached entry for each path, preferring
 * an open document to the text the workspace supplies. A definition is recognised again by its
 * container, name and rank, not by its offsets. A byte order mark at the start of disk text is
 * hidden from the editor, so offsets are shifted by its length in both directions.
 */
#include "tarvek_server/project/locate.h"

#include <utility>

#include "tarvek_server/protocol/uri.h"

namespace tarvek_server::locate {

namespace ws = vlog_semantic::workspace;
using vlog_parser::span::TextRange;

// References with 3,000 hits in one closed file: 380 ms when each hit read
// the file and built its tables (BM_ReferencesManyHitsInClosedFile, bench_project).
Locator::File& Locator::file(std::string_view path) {
  if (auto it = files_.find(path); it != files_.end()) return it->second;
  // The entry is stored before the file is known to be usable, so a failure is remembered too:
  // without a URI or a text, `positions` stays empty and location gives none.
  File& f = files_[std::string(path)];
  f.uri = uri::path_to_uri(path);
  if (!f.uri) return f;
  // The document that the text would come from, whose tables are built already.
  for (const auto& entry : workspace_.documents) {
    const state::Document& d = entry.second;
    if (!d.path || !state::same_path(*d.path, path)) continue;
    f.text = d.text;
    f.positions.emplace(d.positions());
    return f;
  }
  f.text = workspace_.shared_text_of(path).text;
  if (!f.text) return f;
  f.mark = hidden_mark(*f.text, true);
  // The view points into the text that the entry holds, and `positions` is made last because it is
  // built from both tables.
  const std::string_view shown = std::string_view(*f.text).substr(f.mark);
  f.lines = std::make_unique<vlog_parser::line_index::LineIndex>(shown);
  f.table = std::make_unique<convert::LineTable>(shown);
  f.positions.emplace(shown, *f.lines, *f.table);
  return f;
}

std::optional<protocol::Location> Locator::location(std::string_view path, std::uint32_t start,
                                                    std::uint32_t end) {
  const File& f = file(path);
  if (!f.uri || !f.positions) return std::nullopt;
  const TextRange shown = past_mark({start, end}, f.mark);
  return protocol::Location{*f.uri, {f.positions->position(shown.start), f.positions->position(shown.end)}};
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const state::Document* open_document(const state::Workspace& workspace, std::string_view path) {
  for (const auto& entry : workspace.documents) {
    const state::Document& d = entry.second;
    if (d.path && state::same_path(*d.path, path)) return &d;
  }
  return nullptr;
}

// Where `def` stands among the definitions of one name: the container (none
// for a top-level one), the name, and its rank among the definitions of its
// file and kind there.
struct Identity {
  // The container and the name are views of the index's own keys, so an Identity must not outlive
  // that index.
  std::optional<std::string_view> container;
  std::string_view name;
  std::size_t rank = 0;
};

// Only definitions of the same file and kind raise the rank. Among a module in A, a module in B
// and a second module in A, the last has rank 1.
std::optional<std::size_t> rank_in(const std::vector<ws::Def>& defs, const ws::Def& def) {
  std::size_t rank = 0;
  for (const ws::Def& d : defs) {
    if (d == def) return rank;
    if (d.file == def.file && d.kind == def.kind) ++rank;
  }
  return std::nullopt;
}

// Compares `def` with the definitions under each name until one is equal, top-level names first,
// so the cost grows with the index.
std::optional<Identity> identity(const ws::WorkspaceIndex& index, const ws::Def& def) {
  for (const auto& [name, defs] : index.defs) {
    if (const auto rank = rank_in(defs, def)) return Identity{std::nullopt, name, *rank};
  }
  for (const auto& [container, members] : index.members) {
    for (const auto& [name, defs] : members) {
      if (const auto rank = rank_in(defs, def)) return Identity{container, name, *rank};
    }
  }
  return std::nullopt;
}

// The file is not compared, so `defs` must come from an index of one file. Rank 1 passes over the
// first definition of the kind and returns the second.
std::optional<TextRange> nth(const std::vector<ws::Def>* defs, const ws::Def& like, std::size_t rank) {
  if (defs == nullptr) return std::nullopt;
  for (const ws::Def& d : *defs) {
    if (d.kind != like.kind) continue;
    if (rank-- == 0) return d.name_range;
  }
  return std::nullopt;
}

}  // namespace

bool is_open(const state::Workspace& workspace, std::string_view path) {
  return open_document(workspace, path) != nullptr;
}

// None also when the file is open but its text has changed since `text` was read, so a version is
// given only for the text it belongs to.
std::optional<std::int32_t> version_of(const state::Workspace& workspace, std::string_view path,
                                       std::string_view text) {
  for (const auto& [uri, d] : workspace.documents) {
    if (!d.path || !state::same_path(*d.path, path)) continue;
    const std::string_view held = *d.text;
    // The very text the request read, else one with the same bytes.
    if ((held.data() == text.data() && held.size() == text.size()) || held == text) return d.version;
  }
  return std::nullopt;
}

std::optional<TextRange> current_range(const state::Workspace& workspace, const ws::Def& def) {
  const ws::WorkspaceIndex& index = workspace.index();
  if (ws::index(def.file) >= index.files.size()) return std::nullopt;
  const state::Document* d = open_document(workspace, index.files[ws::index(def.file)]);
  // A file that is not open has no newer text here, so the indexed range stands.
  if (d == nullptr) return def.name_range;
  const std::optional<Identity> id = identity(index, def);
  if (!id) return std::nullopt;
  // The document's own definitions, indexed as the index indexes a file.
  ws::WorkspaceIndex own;
  // The lists of files and of defines get one entry each, so that file id 0 exists in both before
  // add_file uses it.
  own.files.push_back(index.files[ws::index(def.file)]);
  own.defines.emplace_back();
  own.add_file(ws::FileId{0}, d->semantics);
  // Only the kind is read from this definition, so its range can stay empty. A second module of
  // one name has rank 1 and is found as the second in the edited text, however far it has moved.
  const ws::Def like{ws::FileId{0}, {}, def.kind};
  if (!id->container) {
    const auto it = own.defs.find(id->name);
    return nth(it == own.defs.end() ? nullptr : &it->second, like, id->rank);
  }
  return nth(own.member(*id->container, id->name), like, id->rank);
}

std::uint32_t hidden_mark(std::string_view text, bool from_disk) {
  return from_disk && text.starts_with(kByteOrderMark) ? static_cast<std::uint32_t>(kByteOrderMark.size())
                                                       : 0;
}

TextRange past_mark(TextRange range, std::uint32_t mark) {
  // Offsets inside the mark become 0 instead of wrapping below it: with a mark of 3 bytes, 10
  // becomes 7 and 1 becomes 0.
  const auto shift = [&](std::uint32_t o) { return o < mark ? 0 : o - mark; };
  return {shift(range.start), shift(range.end)};
}

// Each member is built from those before it, so the class must declare them in this order.
EditorPositions::EditorPositions(std::string_view text, bool from_disk)
    : skipped_(hidden_mark(text, from_disk)), shown_(text.substr(skipped_)), lines_(shown_), table_(shown_) {}

convert::Position EditorPositions::position(std::uint32_t offset) const {
  return convert::Positions(shown_, lines_, table_).position(past_mark({offset, offset}, skipped_).start);
}

convert::Range EditorPositions::range(TextRange range) const {
  return convert::Positions(shown_, lines_, table_).range(past_mark(range, skipped_));
}

// Puts the hidden mark back, as the inverse of position: in a text with a mark, offset 3 is shown
// as the very start, and the start gives 3 again.
std::uint32_t EditorPositions::offset(convert::Position position) const {
  return convert::Positions(shown_, lines_, table_).offset(position) + skipped_;
}

}  // namespace tarvek_server::locate
