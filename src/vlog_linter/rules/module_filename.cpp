/*
 * Compares the name of a file that holds exactly one top-level module with the name of that
 * module. check() reduces the path to its last component and then to its stem, and gives up
 * without a finding when any of these is missing or unusable. At most one finding results, placed
 * on the module's name.
 */
#include "vlog_linter/rules/module_filename.h"

#include <fmt/format.h>

#include "support/unicode.h"
#include "vlog_linter/file_name.h"

namespace vlog_linter::rules::module_filename {

namespace ast = vlog_parser::ast;

std::string_view ModuleFilename::doc() const {
  return "People and tools look for a module in the file that bears its name. When a file declares "
         "exactly one module at its top level (an interface counts as a module), this rule asks that the "
         "file's name without its extension equal the module's name, letter case included.\n\n"
         "Files with several modules or none are not judged, and neither is text without a file name. No "
         "fix is offered: renaming the file or the module reaches beyond this file.";
}

namespace {

// The only top-level module of the file, if it has exactly one.
const ast::item::Module* sole_module(const ast::SourceFile& file) {
  const ast::item::Module* found = nullptr;
  // The loop reads the top-level list directly, so a module nested in another does not count.
  // Items of other kinds are skipped, and a second module ends the search with null, the same
  // answer as for no module.
  for (const auto& item : file.items) {
    const auto* m = ast::get_if<ast::item::Module>(item.kind);
    if (m == nullptr) continue;
    if (found != nullptr) return nullptr;
    found = m;
  }
  return found;
}

}  // namespace

std::vector<violation::Violation> ModuleFilename::check(context::LintContext& ctx) const {
  if (!ctx.file_name) return {};
  const auto base = file_name::last_component(*ctx.file_name);
  if (!base) return {};
  const std::string_view stem = file_name::stem(*base);
  // The stem must be valid UTF-8 before it is compared; otherwise the file is not judged at all.
  if (!support::is_valid_utf8(stem)) return {};
  const ast::item::Module* m = sole_module(*ctx.parse);
  if (m == nullptr || m->name == stem) return {};
  // Only the stem was checked; the message must stay valid UTF-8 whatever the extension.
  const std::string file = support::to_valid_utf8(*base);
  return {{fmt::format("{} `{}` does not match file name `{}`", m->keyword, m->name, file), std::nullopt,
           name(), m->name_range}};
}

}  // namespace vlog_linter::rules::module_filename
