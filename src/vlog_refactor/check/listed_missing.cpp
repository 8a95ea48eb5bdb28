#include "vlog_refactor/check/listed_missing.h"

#include <fmt/format.h>

#include "support/unicode.h"
#include "tarvek_core/path.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

namespace {

using Why = tarvek_core::filelist::Missing::Why;

// Why `m` is not read: where tarvek looked for it, and what it found there.
std::string account(const tarvek_core::filelist::Missing& m, std::span<const std::string> working_folders) {
  const std::string written = support::to_valid_utf8(m.written);
  const std::string where = support::to_valid_utf8(tarvek_core::path::shown_below(m.path, working_folders));
  const std::string at = fmt::format("{}:{}", scope::display(m.list), m.line);
  switch (m.why) {
    case Why::absent:
      return fmt::format("the file `{}` listed at {}, which tarvek did not find at {}", written, at, where);
    case Why::unreadable:
      return fmt::format("the file `{}` listed at {}, which cannot be read at {} ({})", written, at, where,
                         support::to_valid_utf8(m.error));
    case Why::unread_list:
      break;
  }
  return fmt::format("the files of the list `-F {}` at {}, which tarvek does not read", written, at);
}

}  // namespace

std::optional<std::string> listed_missing(std::span<const tarvek_core::filelist::Missing> missing,
                                          std::span<const std::string> working_folders) {
  if (missing.empty()) return std::nullopt;
  std::string out = account(missing.front(), working_folders);
  if (missing.size() == 2) out += " (and 1 more such file)";
  if (missing.size() > 2) out += fmt::format(" (and {} more such files)", missing.size() - 1);
  // Lists written to be read from the project's root name their files
  // from there; a file list reads them from its own folder.
  if (missing.front().why == Why::absent) out += "; a file list's names are read from the list's own folder";
  return out;
}

}  // namespace vlog_refactor::check
