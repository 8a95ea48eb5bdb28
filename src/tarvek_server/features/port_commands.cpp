// The port commands: add, remove and propagate ports.

#include "tarvek_server/features/port_commands.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "support/unicode.h"
#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/project/outside_headers.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/edit_writer.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/ports/add.h"
#include "vlog_refactor/ports/connect.h"
#include "vlog_refactor/ports/remove.h"

namespace tarvek_server::ports {

namespace {

using Arguments = std::vector<json::Json>;
// The error side is a whole sentence, which each caller passes up unchanged, so a refusal found
// deep in argument reading reaches the top in its own words.
template <typename T>
using Refusable = support::Result<T, std::string>;

// refactor matches these three strings exactly, and they also appear in the refusals, so a changed
// string changes both.
constexpr std::string_view kAdd = "tarvek.addPort";
constexpr std::string_view kRemove = "tarvek.removePort";
constexpr std::string_view kPropagate = "tarvek.propagatePorts";

// The port commands name files by their whole path, so the user can tell two
// files of one name apart.
std::string shown(std::string_view path) { return support::to_valid_utf8(path); }

// The uri stays as the argument gave it, so offset_of can look the document up again; the path is
// what the refactorings and the project's texts go by.
struct Target {
  std::string uri;
  std::string path;
};

// Reads the first argument as a document and settles its path. It changes nothing, so execute can
// call it a second time with the same arguments.
Refusable<Target> target(const server::Server& s, const Arguments& arguments) {
  if (arguments.empty()) {
    return support::fail(std::string("a tarvek port command wants a document URI as its first argument."));
  }
  auto read = params::read_uri(arguments[0]);
  if (!read) {
    return support::fail(std::string("a tarvek port command wants a document URI as its first argument."));
  }
  const state::Document* d = s.workspace.document(*read);
  // The path the held document carries wins over one worked out from the URI. A document held
  // without a path falls through to the conversion, and is refused only if that fails too.
  if (d != nullptr && d->path) return Target{*read, *d->path};
  auto path = uri::uri_to_path(*read);
  if (!path) return support::fail(std::string("tarvek can only refactor inside a saved file."));
  return Target{*read, std::move(*path)};
}

// Turns an editor position into a byte offset in the file that the first argument names. The
// offset is only meaningful together with that file's path.
Refusable<std::uint32_t> offset_of(const server::Server& s, const Arguments& arguments,
                                   convert::Position position) {
  auto t = target(s, arguments);
  if (!t) return support::fail(std::move(t).error());
  // The document held under the URI is asked first; the text is fetched by path only when there is
  // none.
  if (const state::Document* d = s.workspace.document(t->uri)) return d->positions().offset(position);
  const std::optional<std::string> text = s.workspace.text_of(t->path);
  if (!text) return support::fail(fmt::format("tarvek cannot read {}.", shown(t->path)));
  return locate::EditorPositions(*text, true).offset(position);
}

// A missing second argument and an unreadable one end in the same refusal, before the file is
// looked at. The command is passed in because removing and propagating share this function and the
// sentence names the one in use.
Refusable<std::uint32_t> position_argument(const server::Server& s, const Arguments& arguments,
                                           std::string_view command) {
  std::optional<convert::Position> position;
  if (arguments.size() >= 2) {
    if (auto read = params::read_position(arguments[1])) position = *read;
  }
  if (!position) return support::fail(fmt::format("{} wants a position as its second argument.", command));
  return offset_of(s, arguments, *position);
}

// Argument 1 of "tarvek.addPort": a module name, a position, or neither.
using ModuleArgument = std::variant<std::monostate, std::string, convert::Position>;

// A string is tried first and taken as a name whatever it holds, even when empty. What is neither
// a string nor a position becomes the empty alternative, which module_target refuses.
ModuleArgument module_argument(const json::Json& argument) {
  if (argument.is_string()) return argument.get<std::string>();
  if (auto read = params::read_position(argument)) return *read;
  return std::monostate{};
}

// Needs at least two arguments, since it indexes the second unchecked; refactor ensures this by
// asking for three first. A name goes on as it is, without a check here that such a module exists,
// while a position is resolved to an offset in the target's file.
Refusable<vlog_refactor::ports::ModuleTarget> module_target(const server::Server& s,
                                                            const Arguments& arguments, const Target& t) {
  const ModuleArgument read = module_argument(arguments[1]);
  if (const auto* name = std::get_if<std::string>(&read)) {
    return vlog_refactor::ports::ModuleTarget{vlog_refactor::ports::module_target::Named{*name}};
  }
  if (const auto* position = std::get_if<convert::Position>(&read)) {
    auto offset = offset_of(s, arguments, *position);
    if (!offset) return support::fail(std::move(offset).error());
    return vlog_refactor::ports::ModuleTarget{vlog_refactor::ports::module_target::At{t.path, *offset}};
  }
  return support::fail(fmt::format("{} wants a module name or a position as its second argument.", kAdd));
}

}  // namespace

support::Result<protocol::WorkspaceEdit, std::string> workspace_edit(
    const server::Server& server, const std::vector<vlog_refactor::scope::Source>& sources,
    const std::vector<std::pair<std::string, std::vector<vlog_refactor::TextEdit>>>& edits,
    std::optional<std::string_view> lead) {
  // The list that file_texts builds is a temporary that lasts until this call returns, long enough
  // because the lookup table made from it is local to the callee.
  return workspace_edit_of_texts(server, vlog_refactor::scope::file_texts(sources), edits, lead);
}

// Works file by file and stops at the first refusal, dropping what was converted so far, so the
// caller gets the edits of all files or none.
support::Result<protocol::WorkspaceEdit, std::string> workspace_edit_of_texts(
    const server::Server& server, std::span<const vlog_refactor::scope::FileText> sources,
    const std::vector<std::pair<std::string, std::vector<vlog_refactor::TextEdit>>>& edits,
    std::optional<std::string_view> lead) {
  protocol::WorkspaceEdit out;
  // A lead path that has no URI is not refused here; only edited paths must have one.
  if (lead) out.lead = uri::path_to_uri(*lead);
  std::map<std::string, std::string> path_of_uri;
  // Each edited file's text by its path as the sources spell it, the first
  // source of a path winning.
  std::unordered_map<std::string_view, std::string_view> text_at;
  // With no edits nothing is looked up, so the table stays empty and the result carries at most
  // the lead.
  if (!edits.empty()) {
    text_at.reserve(sources.size());
    for (const vlog_refactor::scope::FileText& f : sources) text_at.emplace(f.path, f.text);
  }
  for (const auto& [path, file_edits] : edits) {
    const auto found = text_at.find(path);
    std::optional<std::string_view> text;
    if (found != text_at.end()) text = found->second;
    // Declared outside the condition because the text may become a view into it, which must stay
    // valid for the rest of this pass.
    std::optional<std::string> held;
    if (!text && (held = server.workspace.text_of(path))) text = *held;
    const std::optional<std::string> file_uri = uri::path_to_uri(path);
    if (!file_uri || !text) {
      return support::fail(
          fmt::format("tarvek could not address {} as a document; no edits were made.", shown(path)));
    }
    if (auto refused = lone_crs::refusal(server.workspace, path, *text))
      return support::fail(std::move(*refused));
    // Two spellings of one file would otherwise lose one's edits in the map.
    const auto [seen, fresh] = path_of_uri.emplace(*file_uri, path);
    // If paths x and y both give URI u, the second emplace inserts nothing and the entry still
    // holds x, so the refusal can name both.
    if (!fresh) {
      return support::fail(
          fmt::format("tarvek found {} and {} to be one document to the editor; no edits were made.",
                      shown(seen->second), shown(path)));
    }
    // A closed file's byte-order mark is no character to the editor.
    const std::uint32_t mark = locate::hidden_mark(*text, !locate::is_open(server.workspace, path));
    // The writer sees the text without the mark, so each range has to be moved by the same amount:
    // with a mark of 3 bytes, byte 10 of the text is byte 7 for the writer.
    const protocol::EditWriter writer(std::string_view(*text).substr(mark));
    std::vector<protocol::TextEdit> converted;
    converted.reserve(file_edits.size());
    for (const vlog_refactor::TextEdit& e : file_edits)
      converted.push_back(writer.edit(locate::past_mark(e.range, mark), e.new_text));
    // The assignment cannot replace an earlier file's edits, because a repeated URI was refused
    // above. The version is asked for with the very text the positions were counted in.
    out.documents[*file_uri] = {locate::version_of(server.workspace, path, *text), std::move(converted)};
  }
  return out;
}

// Every argument is read before the project is: a malformed command costs
// nothing, however large the project.
Refusable<vlog_refactor::RefactorEdit> refactor(server::Server& s, std::string_view command,
                                                const Arguments& arguments,
                                                std::shared_ptr<const state::ProjectTexts>& texts) {
  // Checked before any argument, so an unknown command is reported as such. It also lets the last
  // branch below take propagation for granted.
  if (command != kAdd && command != kRemove && command != kPropagate) {
    return support::fail(fmt::format("`{}` is not a tarvek command.", command));
  }
  auto t = target(s, arguments);
  if (!t) return support::fail(std::move(t).error());
  // Its positions are read on the lines of the document the command names,
  // which a lone "\r" makes other lines in the editor; it is refused first.
  if (const source_cache::SourceCache::Text named = s.workspace.shared_text_of(t->path); named.text) {
    // A file whose text is not found skips this check rather than failing it.
    if (auto refused = lone_crs::refusal(s.workspace, t->path, *named.text))
      return support::fail(std::move(*refused));
  }
  // Runs `operate` over the project as read last, as every refactoring of
  // the server reads it (its file list's order, defines, include and working
  // folders), with the headers outside the project that its sources include,
  // which an operation reads but never edits.
  const auto over_project = [&](const auto& operate) {
    // These locals back the project passed to operate, so they must last until it returns; the
    // project must not be kept beyond the call. The texts must be set before this runs, as each
    // branch does.
    const std::vector<state::CollectedSource> outside = outside_headers::find(s.workspace);
    const std::vector<vlog_refactor::scope::FileText> beside = outside_headers::file_texts(outside);
    vlog_refactor::scope::Project project = rename_support::project_of(s.workspace, texts);
    project.outside = beside;
    return operate(project);
  };
  if (command == kAdd) {
    // Asking for three arguments also covers the second, which module_target reads without a check
    // of its own.
    if (arguments.size() < 3 || !arguments[2].is_string()) {
      return support::fail(fmt::format("{} wants a port declaration as its third argument.", kAdd));
    }
    // The parsed port is thrown away: this only refuses a bad declaration before the project is
    // read, and add_port is given the text itself.
    if (auto port = vlog_refactor::ports::read_declaration(arguments[2].get<std::string>()); !port)
      return support::fail(std::move(port).error());
    auto module = module_target(s, arguments, *t);
    if (!module) return support::fail(std::move(module).error());
    // Stored in the caller's pointer, so that execute converts the edits against the same texts
    // the refactoring read.
    texts = s.workspace.project_texts();
    auto added = over_project([&](const vlog_refactor::scope::Project& project) {
      return vlog_refactor::ports::add_port(project, *module, arguments[2].get<std::string>(),
                                            &s.workspace.pool());
    });
    if (!added) return support::fail(std::move(added).error());
    return std::move(added->edit);
  }
  // Removing and propagating both start from a position, so it is read once for the two, still
  // ahead of the project.
  auto offset = position_argument(s, arguments, command);
  if (!offset) return support::fail(std::move(offset).error());
  texts = s.workspace.project_texts();
  if (command == kRemove) {
    auto removed = over_project([&](const vlog_refactor::scope::Project& project) {
      return vlog_refactor::ports::removal(project, t->path, *offset, nullptr, &s.workspace.pool());
    });
    if (!removed) return support::fail(std::move(removed).error());
    return std::move(removed->edit);
  }
  // Only propagation gets this far. Unlike the other two operations, it is not handed the
  // workspace's pool.
  auto connected = over_project([&](const vlog_refactor::scope::Project& project) {
    return vlog_refactor::ports::propagate_ports(project, t->path, *offset);
  });
  if (!connected) return support::fail(std::move(connected).error());
  return std::move(connected->edit);
}

// Plans the byte-range edit, then converts it to editor positions. The texts start null and are
// set on every path where refactor succeeds, so they may be dereferenced after the check on its
// result.
support::Result<protocol::PlannedEdit, std::string> execute(server::Server& server, std::string_view command,
                                                            const std::vector<json::Json>& arguments) {
  std::shared_ptr<const state::ProjectTexts> texts;
  auto edit = refactor(server, command, arguments, texts);
  if (!edit) return support::fail(std::move(edit).error());
  // The document the command names: it read, so it is there.
  const std::string lead = target(server, arguments)->path;
  auto converted = workspace_edit_of_texts(server, texts->files, edit->edits, lead);
  if (!converted) return support::fail(std::move(converted).error());
  // The notes are moved out last, after the conversion has finished reading the edits beside them.
  return protocol::PlannedEdit{std::move(converted).value(), std::move(edit->notes)};
}

}  // namespace tarvek_server::ports
