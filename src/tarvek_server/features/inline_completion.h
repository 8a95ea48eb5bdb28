#pragma once

// Inline completions: when the head of a block construct was just typed at
// the end of a line (an if and its "(", a begin, ...), the rest of the
// construct as ghost text, offered only while the construct is still open.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/engines/templates.h"
#include "tarvek_server/protocol/results.h"
#include "vlog_parser/lexer/token.h"

namespace tarvek_server::inline_templates {

// Which openness test an entry needs.
enum class InlineMode : std::uint8_t { OpenParen = 0, OpenScope = 1, OpenParenAndScope = 2 };

// Which files an entry serves.
enum class InlineDialect : std::uint8_t { Verilog = 0, SystemVerilog = 1, Both = 2 };

using Body = std::span<const templates::Line>;

struct InlineTemplate {
  std::string_view keyword;
  std::span<const std::string_view> follow;  // symbol texts after the keyword, the last at the cursor
  std::span<const Body> bodies;              // one proposal per body
  InlineDialect dialect = InlineDialect::Both;
  InlineMode mode = InlineMode::OpenParen;
};

// The table, in the order entries are tried. Static storage.
std::span<const InlineTemplate> inline_templates();

struct InlineItem {
  std::string text;  // snippet syntax
  protocol::Range range;
};

// One item per body: lines joined with "\n", each later line after one tab
// per depth; the range empty at `position`.
std::vector<InlineItem> inline_completions(std::span<const Body> bodies, protocol::Position position);

// Whether the "(" token at [start, end) is closed by a ")" later in `tokens`.
bool paren_is_closed(std::span<const vlog_parser::token::Token> tokens, std::uint32_t start,
                     std::uint32_t end);

}  // namespace tarvek_server::inline_templates
