#pragma once

// The markdown texts of hovers over macro uses: a definition with its one
// step of expansion, and the choice among several definitions.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek_server/project/analysis.h"
#include "tarvek_server/project/includes.h"
#include "vlog_parser/lexer/defines.h"

namespace tarvek_server::hover {

// Characters of an expansion shown before it is cut.
inline constexpr std::size_t kExpansionCap = 2000;

// The hover text of macro `name` defined by `define`: its location line when
// `location` is given, the definition in a fenced block, and, when `use` (the
// whole macro use, arguments included) is given and can be expanded, one step
// of its expansion (at most kExpansionCap characters).
std::string define_text(std::string_view name, const vlog_parser::defines::Define& define,
                        std::optional<std::string_view> location, std::optional<std::string_view> use);

// `text` as a markdown code span that no backtick in it can close: between
// single backticks, or padded between more when it holds some.
std::string inline_code(std::string_view text);

// `content` as a markdown code block whose fence is longer than any run of
// backticks in it, so that no text of the source can close it early.
std::string fenced(std::string_view content);

}  // namespace tarvek_server::hover
