// Inline completions that close a just-typed construct.

#include "tarvek_server/features/inline_completion.h"

#include <array>

#include "support/unicode.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/protocol/line_ends.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/keyword_pairs.h"

namespace tarvek_server::inline_templates {
namespace {

using templates::Line;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

// The symbol tokens that must stand between the keyword and the cursor, in source order. The text
// "@(" is matched as two tokens, so it needs two entries.
constexpr std::array<std::string_view, 1> kParen = {"("};
constexpr std::array<std::string_view, 2> kEventParen = {"@", "("};

// A body carries on straight after the typed "(", so it has to supply the closing ")" itself: "if
// (" becomes "if (cond) begin". The number before a text is its depth in tabs, and $0 is where the
// cursor ends up.
constexpr std::array<Line, 3> kCond = {{{0, "${1:cond}) begin"}, {1, "$0"}, {0, "end"}}};
// Each bare $1 mirrors the first tab stop, so renaming the loop variable once also changes the
// condition and the step.
constexpr std::array<Line, 3> kSvFor = {
    {{0, "int ${1:i} = 0; $1 < ${2:N}; $1++) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kVFor = {
    {{0, "${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 4> kCase = {
    {{0, "${1:sel})"}, {1, "${2:value}: $0;"}, {1, "default: ;"}, {0, "endcase"}}};
constexpr std::array<Line, 3> kPosedge = {{{0, "posedge ${1:clk}) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kStar = {{{0, "*) begin"}, {1, "$0"}, {0, "end"}}};
// The empty first line makes the inserted text start with a line break, which leaves the typed
// "begin" alone on its line.
constexpr std::array<Line, 3> kBegin = {{{0, ""}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kFork = {{{0, ""}, {1, "$0"}, {0, "join"}}};
constexpr std::array<Line, 3> kGenerate = {{{0, ""}, {1, "$0"}, {0, "endgenerate"}}};
// The proposal is made with the cursor directly after "module", so the space before the name has
// to come from the body.
constexpr std::array<Line, 3> kModule = {{{0, " ${1:name};"}, {1, "$0"}, {0, "endmodule"}}};

constexpr std::array<Body, 1> kCondBodies = {Body(kCond)};
constexpr std::array<Body, 1> kSvForBodies = {Body(kSvFor)};
constexpr std::array<Body, 1> kVForBodies = {Body(kVFor)};
constexpr std::array<Body, 1> kCaseBodies = {Body(kCase)};
constexpr std::array<Body, 1> kPosedgeBodies = {Body(kPosedge)};
constexpr std::array<Body, 2> kAlwaysBodies = {Body(kPosedge), Body(kStar)};
constexpr std::array<Body, 1> kBeginBodies = {Body(kBegin)};
constexpr std::array<Body, 1> kForkBodies = {Body(kFork)};
constexpr std::array<Body, 1> kGenerateBodies = {Body(kGenerate)};
constexpr std::array<Body, 1> kModuleBodies = {Body(kModule)};

using D = InlineDialect;
using M = InlineMode;

// The first entry that serves the file and matches its tokens decides the answer. The two "for"
// entries serve different dialects, so they never compete for one file. The case family needs both
// openness tests because its keyword opens a scope in addition to the "(".
constexpr std::array<InlineTemplate, 13> kTable = {{
    {"if", kParen, kCondBodies, D::Both, M::OpenParen},
    {"while", kParen, kCondBodies, D::Both, M::OpenParen},
    {"for", kParen, kSvForBodies, D::SystemVerilog, M::OpenParen},
    {"for", kParen, kVForBodies, D::Verilog, M::OpenParen},
    {"case", kParen, kCaseBodies, D::Both, M::OpenParenAndScope},
    {"casez", kParen, kCaseBodies, D::Both, M::OpenParenAndScope},
    {"casex", kParen, kCaseBodies, D::Both, M::OpenParenAndScope},
    {"always_ff", kEventParen, kPosedgeBodies, D::SystemVerilog, M::OpenParen},
    {"always", kEventParen, kAlwaysBodies, D::Both, M::OpenParen},
    {"begin", {}, kBeginBodies, D::Both, M::OpenScope},
    {"fork", {}, kForkBodies, D::Both, M::OpenScope},
    {"generate", {}, kGenerateBodies, D::Both, M::OpenScope},
    {"module", {}, kModuleBodies, D::Both, M::OpenScope},
}};

// The comparison goes by number across two enum types, so Verilog and SystemVerilog must keep the
// same values in both.
bool serves(InlineDialect entry, templates::Dialect file) {
  return entry == InlineDialect::Both || static_cast<std::uint8_t>(entry) == static_cast<std::uint8_t>(file);
}

// Whether the tokens ending at `last` are the entry's keyword and follow texts.
bool matches(const InlineTemplate& entry, std::span<const Token> tokens, std::size_t last) {
  const std::size_t f = entry.follow.size();
  // The keyword sits f tokens before `last`; without this check the unsigned subtraction below
  // would wrap around near the start of the file.
  if (last < f) return false;
  for (std::size_t k = 0; k < f; ++k) {
    // With f = 2 and last = 10 this reads tokens 9 and 10, and the keyword is then token 8.
    const Token& t = tokens[last - f + 1 + k];
    if (t.kind != TokenKind::Symbol || t.text != entry.follow[k]) return false;
  }
  const Token& keyword = tokens[last - f];
  return keyword.kind == TokenKind::Keyword && keyword.text == entry.keyword;
}

// Compares offsets rather than text, so another unclosed "begin" elsewhere in the file does not
// count for this one.
bool scope_is_open(const vlog_parser::pairs::ScopeAnalysis& analysis, const Token& keyword) {
  for (const auto& u : analysis.unclosed) {
    if (u.range.start == keyword.start && u.range.end == keyword.end) return true;
  }
  return false;
}

// Expects that `matches` succeeded for the same `last`, since it indexes back to the keyword
// without checking again.
bool is_open(const InlineTemplate& entry, const state::Document& d, std::size_t last) {
  const std::span<const Token> tokens = d.tokens.tokens();
  const bool paren = entry.mode != InlineMode::OpenScope;
  // In the paren modes `last` is the "(" itself. If a later ")" already closes it, the head has
  // been written and a proposal would duplicate it.
  if (paren && paren_is_closed(tokens, tokens[last].start, tokens[last].end)) return false;
  if (entry.mode == InlineMode::OpenParen) return true;
  // With no follow symbols, as for "begin", this index is `last` itself.
  return scope_is_open(d.scope_pairs(), tokens[last - entry.follow.size()]);
}

bool rest_is_blank(std::string_view text, std::uint32_t offset) {
  // Stopping at either character keeps the "\r" of a "\r\n" line end out of the tested text.
  const std::size_t nl = text.find_first_of("\r\n", offset);
  const std::string_view rest =
      text.substr(offset, nl == std::string_view::npos ? std::string_view::npos : nl - offset);
  return support::trim(rest).empty();
}

// The index of the token that ends exactly at `offset`, skipping the end of text.
std::optional<std::size_t> last_token(std::span<const Token> tokens, std::uint32_t offset) {
  for (std::size_t k = tokens.size(); k-- > 0;) {
    // Tokens after the cursor are passed over, so the first one left is the nearest that ends at
    // or before it.
    if (tokens[k].kind == TokenKind::Eof || tokens[k].end > offset) continue;
    if (tokens[k].end == offset) return k;
    // There is a gap before the cursor, as in "begin " with the cursor after the space, so nothing
    // was just typed there.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::span<const InlineTemplate> inline_templates() { return kTable; }

std::vector<InlineItem> inline_completions(std::span<const Body> bodies, protocol::Position position) {
  std::vector<InlineItem> out;
  for (const Body& body : bodies) {
    std::string text;
    for (std::size_t k = 0; k < body.size(); ++k) {
      // The first line's depth is ignored because that line continues at the cursor. The condition
      // body becomes "${1:cond}) begin", a line break, a tab and "$0", then a line break and
      // "end".
      if (k > 0) {
        text += '\n';
        text.append(body[k].depth, '\t');
      }
      text += body[k].text;
    }
    out.push_back({std::move(text), protocol::Range{position, position}});
  }
  return out;
}

// Pairs parentheses with a stack from the start of the file, so nested ones are matched first. In
// "( ( )" the ")" closes the second "(", and the first is reported as open.
bool paren_is_closed(std::span<const Token> tokens, std::uint32_t start, std::uint32_t end) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::Symbol) continue;
    if (t.text == "(") stack.emplace_back(t.start, t.end);
    // A ")" with nothing open is skipped, so a stray one earlier in the file cannot upset the
    // pairing.
    if (t.text == ")" && !stack.empty()) {
      const auto top = stack.back();
      stack.pop_back();
      if (top.first == start && top.second == end) return true;
    }
  }
  return false;
}

}  // namespace tarvek_server::inline_templates

namespace tarvek_server::server {

Outcome handle_inline_completion(const state::Workspace& workspace, const params::InlineCompletionParams& p) {
  namespace it = inline_templates;
  if (workspace.settings.inline_templates == false) return null_answer();
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr || d->tokens.size() == 0) return null_answer();
  // A proposal is an edit: none in a document with a lone "\r".
  if (lone_crs::refusal(workspace, p.text_document.uri, *d)) return null_answer();
  const std::uint32_t offset = d->positions().offset(p.position);
  // These checks on the text and the last token come before the table search, and both must hold
  // whichever entry matches.
  if (!it::rest_is_blank(*d->text, offset)) return null_answer();
  const auto tokens = d->tokens.tokens();
  const auto last = it::last_token(tokens, offset);
  if (!last) return null_answer();
  const templates::Dialect dialect = templates::dialect(d->path);
  for (const it::InlineTemplate& entry : it::inline_templates()) {
    if (!it::serves(entry.dialect, dialect) || !it::matches(entry, tokens, *last)) continue;
    // A construct that is already closed ends the search; later entries are not tried.
    if (!it::is_open(entry, *d, *last)) return null_answer();
    json::Json items = json::Json::array();
    // Bodies are joined with "\n", so the text is converted to the document's own line-end style
    // before it is sent.
    const std::string_view line_end = line_ends::style_of(*d->text);
    for (const it::InlineItem& item : it::inline_completions(entry.bodies, p.position)) {
      items.push_back(
          {{"insertText", {{"kind", "snippet"}, {"value", line_ends::in_style(item.text, line_end)}}},
           {"range", protocol::to_json(item.range)}});
    }
    return json::Json{{"items", std::move(items)}};
  }
  return null_answer();
}

}  // namespace tarvek_server::server
