/*
 * Finds the first carriage return that no line feed follows and turns its line into the message
 * that stops an edit. Both overloads that take a workspace look first at the text in hand and
 * then, where it may differ, at the file on disk. An empty result means that neither holds one.
 */
#include "tarvek_server/project/lone_crs.h"

#include <fmt/format.h>

#include <algorithm>

#include "support/unicode.h"
#include "tarvek_server/project/locate.h"

namespace tarvek_server::lone_crs {

std::optional<std::uint32_t> first_line(std::string_view text) {
  for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    // The size test comes first so that nothing past the end is read; a "\r" as the very last byte
    // counts as lone.
    if (i + 1 == text.size() || text[i + 1] != '\n') {
      const auto feeds = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), '\n');
      return static_cast<std::uint32_t>(feeds + 1);
    }
  }
  return std::nullopt;
}

std::string refusal(std::string_view file, std::uint32_t line) {
  return fmt::format(
      "{} has a carriage return without a line feed on line {}, so editors and tools read its lines "
      "differently and tarvek edits nothing in it; convert its line ends to LF or CRLF and save it.",
      support::to_valid_utf8(file), line);
}

namespace {

// The file on disk at `path`, whose lone "\r"s the editor may hold as line feeds.
std::optional<std::string> on_disk(const state::Workspace& workspace, std::string_view path) {
  // Lines are counted from 1, so 0 stands for none here.
  if (const std::uint32_t line = workspace.disk_lone_cr_line(path)) return refusal(path, line);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> refusal(const state::Workspace& workspace, std::string_view uri,
                                   const state::Document& document) {
  // A document without a path is named by its URI and has no disk file to check.
  const std::string_view file = document.path ? std::string_view(*document.path) : uri;
  if (const std::uint32_t line = document.lone_cr_line()) return refusal(file, line);
  return document.path ? on_disk(workspace, *document.path) : std::nullopt;
}

std::optional<std::string> refusal(const state::Workspace& workspace, std::string_view path,
                                   std::string_view text) {
  if (const auto line = first_line(text)) return refusal(path, *line);
  // A closed file's text is the one on disk.
  return locate::is_open(workspace, path) ? on_disk(workspace, path) : std::nullopt;
}

}  // namespace tarvek_server::lone_crs
