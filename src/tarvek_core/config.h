#pragma once

// The per-project configuration file `tarvek.toml` / `.tarvek.toml`: a strict
// one-setting-per-line subset of TOML, parsed by our own reader so that every
// message carries its line number.
// The configuration owns its texts; reading it keeps no state, so any thread
// may read one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace tarvek_core::config {

// The settings of one configuration file; a field is absent when the file does
// not set it, and all are absent when no file governs a directory.
struct FileConfig {
  std::optional<std::size_t> line_length;           // `line-length`, 40..400
  std::optional<std::size_t> indent;                // `indent`, 1..8
  std::optional<std::vector<std::string>> exclude;  // `exclude`, in written order
  // `filelist`; after discovery, joined to the configuration file's directory.
  std::optional<std::string> filelist;

  bool operator==(const FileConfig&) const = default;
};

// Parses the text of a configuration file. The error is "{line}: {message}"
// for the first line that breaks the format.
support::Result<FileConfig, std::string> parse(std::string_view text);

// One double-quoted value without quotes or backslashes inside; the text
// between the quotes.
support::Result<std::string, std::string> parse_string(std::string_view value);

// A one-line array of quoted strings, `[ "a", "b", ]`.
support::Result<std::vector<std::string>, std::string> parse_array(std::string_view value);

}  // namespace tarvek_core::config
