#pragma once

// What the formatting requests share with on-type formatting and code
// actions: the configuration that governs a document, the options the
// formatter runs with, protocol ranges as the formatter's line ranges, and
// the formatter's results as protocol edits. Nothing here keeps state
// between requests.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "tarvek_core/config.h"
#include "tarvek_server/project/settings.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/params.h"
#include "tarvek_server/session/server.h"
#include "vlog_formatter/format.h"
#include "vlog_parser/lexer/token.h"

namespace tarvek_server::format {

// The configuration that governs a file, and why it is the default when a
// configuration file could not be read or parsed.
struct Discovered {
  tarvek_core::config::FileConfig config;
  std::optional<std::string> problem;
};

// Reads the configuration file afresh on every call, so an edit to it takes
// effect with the next request. A document without a path gets the default.
Discovered discover(const std::optional<std::string>& path);

// Line width and indent width: the configuration file over the client
// settings over the request's options (absent for a save) over 100 and 2.
vlog_formatter::format::Options resolve(const settings::ClientSettings& settings,
                                        const std::optional<params::FormattingOptions>& request,
                                        const tarvek_core::config::FileConfig& config);

// Protocol ranges as 1-based inclusive line ranges, sorted and merged where
// they overlap or touch. A range ending at character 0 of a later line does
// not select that line.
std::vector<vlog_formatter::format::LineRange> line_ranges(std::span<const params::Range> ranges);

// The one edit that turns `before`, the positions' text, into `after`,
// covering only the changed span; its ends never split a character or a
// "\r\n".
protocol::TextEdit minimal_edit(const convert::Positions& positions, std::string_view before,
                                std::string_view after);

// The one edit that turns `before`, the positions' text, into `after`, the
// same text with some of its lines laid out, reading lines as the protocol
// does: every line end ("\n", "\r\n", a lone "\r") is one character, and
// any two line ends are equal. It covers only the changed span, so that the
// lines outside it keep their line ends as written, and writes the line
// ends inside it in `style` ("\n" writes the formatter's as they are); a
// line end next to the span joins the span when, of another kind than the
// formatter's, it would end another line than it ended or its kind matters
// to that line (see reads_as), or a lone "\r" kept there would join two
// tokens for tools, and when a lone "\r" and a "\n" would meet across the
// span's edge. None when the texts differ only in the kinds of their line
// ends.
std::optional<protocol::TextEdit> lines_edit(const convert::Positions& positions, std::string_view before,
                                             std::string_view after, std::string_view style);

// Whether `text` reads as `formatted` in the editor and, one line at a
// time, in every tool: the same bytes and the same lines as the protocol
// counts them, except that a line end may be of another kind where no tool
// reads its line differently for it: "\n" against "\r\n" on any line, a
// lone "\r" against either only on a line without "//", a backtick or a
// backslash (tools end a comment, a directive and a continuation at a line
// feed, not at a lone "\r"), and only where the lone "\r" joins no two
// tokens for tools to which it is no character ("a\rb" reads "ab" there).
bool reads_as(std::string_view text, std::string_view formatted);

// The edit a formatting answer hands out for `text`, the positions' text,
// which the formatter laid out and verified as `formatted`: `edit` when the
// text it gives, applied as the editor applies it, reads as `formatted`
// and tools that end lines at "\n" alone read the same comment and
// directive lines in both (a lone "\r" on a line of its own may carry one
// on) and the same tokens (a lone "\r" is no character to some:
// vlog_formatter/tool_reading.h); otherwise one edit that replaces the
// lines that do not read as the formatter's by its lines, checked too, then
// the same with every lone "\r" held to the formatter's; and when even that
// fails, one edit over the whole text. None when there is no edit and
// `text` already reads as `formatted`.
std::optional<protocol::TextEdit> checked_edit(const convert::Positions& positions, std::string_view text,
                                               std::string_view formatted,
                                               std::optional<protocol::TextEdit> edit);

// The checked lines edit of `before`, a stretch of the document that starts
// protocol line `line` and holds no lone "\r", laid out as `after`; its
// ranges are the document's.
std::optional<protocol::TextEdit> lines_edit(std::string_view before, std::string_view after,
                                             std::uint32_t line, std::string_view style);

// The whole document laid out and verified.
server::FormattingOutcome formatting(const state::Document& document,
                                     const vlog_formatter::format::Options& options);

// Only the items on the lines of `ranges` laid out, the rest copied; verified
// as the whole-document pipeline is.
server::FormattingOutcome ranges_formatting(const state::Document& document,
                                            const vlog_formatter::format::Options& options,
                                            std::span<const params::Range> ranges);

}  // namespace tarvek_server::format

namespace tarvek_server::on_type {

enum class State : std::uint8_t {
  Start,              // at the start of a statement or item
  AfterBlockKeyword,  // just after an opener or closer keyword
  AfterEndColon,      // after the ":" that follows a closer keyword
  Head,               // after if/while/for/foreach/repeat or a case keyword
  HeadParens,         // inside the brackets after a head
  AwaitBody,          // the head is complete; a body level is on top
  Timing,             // after "#" or "@"
  TimingParens,       // inside the brackets of a delay or event control
  Inside,             // inside a statement
};

// One indentation level: a scope opened by a keyword, or the pending
// single-statement body of a head (`if (c)`, `else`, `always`, a case label).
struct Level {
  enum class Kind : std::uint8_t { Scope, Body };
  Kind kind = Kind::Body;
  std::span<const std::string_view> closers;  // Scope: the keywords that close it
  bool opaque = false;                        // Scope opened by covergroup, property or sequence
  bool case_items = false;                    // Scope opened by a case keyword
  bool else_body = false;                     // Scope: a begin that replaced the body of an else
  bool from_else = false;                     // Body opened by else
};

struct Scan {
  // The level of a line that starts with `first`: the index of the topmost
  // scope that `first` closes; `height` when it closes none or is no closer.
  static std::uint32_t dedented(std::span<const Level> stack, std::uint32_t height,
                                const vlog_parser::token::Token* first);
};

// The number of indentation steps for the line whose first non-blank
// character (or end) is at `offset`, from the document's tokens alone; none
// where the tokens leave it uncertain (brackets, comments, unfinished
// statements and assertions, property/sequence/covergroup bodies).
std::optional<std::uint32_t> level_at(const state::Document& document, std::uint32_t offset);

}  // namespace tarvek_server::on_type
