#include "vlog_refactor/check/listed_missing.h"

#include <fmt/format.h>

#include "support/unicode.h"
#include "tarvek_core/path.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

std::optional<std::string> listed_missing(std::span<const tarvek_core::filelist::Missing> missing,
                                          std::span<const std::string> working_folders) {
  if (missing.empty()) return std::nullopt;
  const tarvek_core::filelist::Missing& first = missing.front();
  std::string out =
      fmt::format("the file `{}` listed at {}:{}, which tarvek did not find at {}",
                  support::to_valid_utf8(first.written), scope::display(first.list), first.line,
                  support::to_valid_utf8(tarvek_core::path::shown_below(first.path, working_folders)));
  if (missing.size() == 2) out += " (and 1 more such file)";
  if (missing.size() > 2) out += fmt::format(" (and {} more such files)", missing.size() - 1);
  // Lists written to be read from the project's root name their files
  // from there; a file list reads them from its own folder.
  return out + "; a file list's names are read from the list's own folder";
}

}  // namespace vlog_refactor::check
