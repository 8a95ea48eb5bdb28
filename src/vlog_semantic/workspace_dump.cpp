/*
 * Prints the index section by section: files, define records, top-level definitions, members, then
 * exports. The order within a section is that of the index's own vectors and sorted maps, so equal
 * indexes give equal text. Later sections refer to a file by the number its file line carries.
 */
#include "vlog_semantic/workspace_dump.h"

#include <fmt/format.h>

#include "vlog_parser/lexer/escape.h"

namespace vlog_semantic::workspace {

namespace {

// Only line feeds among the control bytes are escaped: enough to keep every
// record on one line.
std::string quote(std::string_view text) {
  return vlog_parser::escape::quoted(text, vlog_parser::escape::Style::LineFeeds);
}

// Shared by the def and member lines, so both end in the same fields: file number, name range and
// kind.
std::string def_text(const Def& d) {
  return fmt::format("{} {}..{} {}", index(d.file), d.name_range.start, d.name_range.end,
                     model::outline_word(d.kind));
}

void define_line(std::uint32_t file, const Define& d, std::string& out) {
  out += fmt::format("{} {} {} {}..{}", d.undef ? "undef" : "define", file, quote(d.name), d.range.start,
                     d.range.end);
  // A present but empty parameter list prints as " ()", while a macro without one prints nothing,
  // which keeps the two apart.
  if (d.params) {
    std::string params;
    for (const std::string& p : *d.params) {
      if (!params.empty()) params += ", ";
      params += quote(p);
    }
    out += fmt::format(" ({})", params);
  }
  // An undef record ends after its range or parameters, with no body field.
  if (!d.undef) {
    out += ' ';
    out += quote(d.body);
  }
  out += '\n';
}

}  // namespace

std::string dump(const WorkspaceIndex& index) {
  std::string out;
  for (std::uint32_t i = 0; i < index.files.size(); ++i)
    out += fmt::format("file {} {}\n", i, quote(index.files[i]));
  for (std::uint32_t i = 0; i < index.defines.size(); ++i) {
    for (const Define& d : index.defines[i]) define_line(i, d, out);
  }
  for (const auto& [name, list] : index.defs) {
    for (const Def& d : list) out += fmt::format("def {} {}\n", quote(name), def_text(d));
  }
  for (const auto& [container, names] : index.members) {
    for (const auto& [name, list] : names) {
      for (const Def& d : list)
        out += fmt::format("member {} {} {}\n", quote(container), quote(name), def_text(d));
    }
  }
  // The parameter `index` hides the function of that name, hence the qualified call below. An
  // absent item, meaning all declarations, prints as a bare * that does not go through quote.
  for (const auto& [package, list] : index.exports) {
    for (const Export& e : list)
      out += fmt::format("export {} {} {}::{}\n", quote(package), workspace::index(e.file), quote(e.package),
                         e.item ? quote(*e.item) : "*");
  }
  return out;
}

}  // namespace vlog_semantic::workspace
