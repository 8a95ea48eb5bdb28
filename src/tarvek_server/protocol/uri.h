#pragma once

// File URIs and paths. Only "file://" URIs name local files; everything else
// (other schemes, remote hosts) has no path.

#include <optional>
#include <string>
#include <string_view>

namespace tarvek_server::uri {

// True when `text` starts with a URI scheme followed by ':' ("file:", "untitled:").
bool has_scheme(std::string_view text);

// The file URI of a path: "file://", a "/" when the path does not start with
// one, then the path with every byte other than ASCII letters, digits and
// "-._~/" written as "%XX" (upper-case hex) and "\" written as "/". None when
// the path is not valid UTF-8.
std::optional<std::string> path_to_uri(std::string_view path);

// The local path of a URI that begins with exactly "file://": the host must be
// empty or "localhost"; the rest, query and fragment included, is
// percent-decoded ("%" without two hex digits stays as written). None for any
// other URI, another host, a URI with no path, an escape that decodes to a
// NUL byte, or a decoded path that is not valid UTF-8. A drive letter path
// "/C:/x" loses its leading "/".
std::optional<std::string> uri_to_path(std::string_view uri);

}  // namespace tarvek_server::uri
