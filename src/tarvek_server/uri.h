#pragma once

// File URIs and paths.

#include <optional>
#include <string>
#include <string_view>

namespace tarvek_server::uri {

// True when `text` starts with a URI scheme followed by ':' ("file:", "untitled:").
bool has_scheme(std::string_view text);

// The local path of a "file" URI, percent-escapes decoded; none for another
// scheme, a host other than empty or "localhost", a relative path, or an
// escape that decodes to a NUL byte. Query and fragment are not part of the path.
std::optional<std::string> uri_to_path(std::string_view uri);

}  // namespace tarvek_server::uri
