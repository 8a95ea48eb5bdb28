// Snippet templates: the tables, their writing and their selection.

#include "tarvek_server/engines/templates.h"

#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

#include "tarvek_server/project/candidates.h"

namespace tarvek_server::templates {
namespace {

using Ctx = TemplateContext;

// Builds completion items from fixed tables of snippet text. add_templates walks the common table
// and then the one for the dialect of the request's path, filters by context and typed prefix, and
// has item_of turn each template that passes into JSON. An item renders its lines twice: as plain
// text for the documentation, and in the request's layout for the edit. Plain text goes through
// write_plain and write_tab_stop, which share one list of defaults per template. Templates only
// hold spans over the line arrays, so those arrays need static storage.
constexpr std::array<Line, 3> kIf = {{{0, "if (${1:cond}) begin"}, {1, "$0"}, {0, "end"}}};
// Stop 2 is the first body and $0 the final cursor position, so tabbing goes from the condition to
// the if body and ends in the else body.
constexpr std::array<Line, 5> kIfElse = {
    {{0, "if (${1:cond}) begin"}, {1, "$2"}, {0, "end else begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kElseIf = {{{0, "else if (${1:cond}) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kElse = {{{0, "else begin"}, {1, "$0"}, {0, "end"}}};
// In plain text the arm comes out as "value: ;", because $0 has no default and leaves nothing
// between the colon and the semicolon.
constexpr std::array<Line, 4> kCase = {
    {{0, "case (${1:sel})"}, {1, "${2:value}: $0;"}, {1, "default: ;"}, {0, "endcase"}}};
constexpr std::array<Line, 4> kCasez = {
    {{0, "casez (${1:sel})"}, {1, "${2:value}: $0;"}, {1, "default: ;"}, {0, "endcase"}}};
constexpr std::array<Line, 3> kWhile = {{{0, "while (${1:cond}) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kInitial = {{{0, "initial begin"}, {1, "$0"}, {0, "end"}}};

// The array size must match the number of entries: too small does not compile, while too large
// silently adds an empty template at the end. The same holds for the line arrays, where a surplus
// adds an empty line.
constexpr std::array<Template, 8> kCommon = {{
    {"if begin/end", "if", "if with a begin/end body", kIf, Ctx::Statement},
    {"if/else", "if", "if/else, both arms with begin/end bodies", kIfElse, Ctx::Statement},
    {"else if", "else", "another else-if arm", kElseIf, Ctx::ElseArm},
    {"else begin/end", "else", "a final else arm", kElse, Ctx::ElseArm},
    {"case/endcase", "case", "case with a default arm", kCase, Ctx::Statement},
    {"casez/endcase", "casez", "casez with a default arm", kCasez, Ctx::Statement},
    {"while begin/end", "while", "while loop with a begin/end body", kWhile, Ctx::Statement},
    {"initial begin/end", "initial", "initial block", kInitial, Ctx::ModuleItem},
}};

// The bare $1 repeats the loop variable, so editing stop 1 renames it everywhere. As plain text
// the line reads "for (i = 0; i < N; i = i + 1) begin".
constexpr std::array<Line, 3> kVFor = {
    {{0, "for (${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kVAlways = {{{0, "always @(posedge ${1:clk}) begin"}, {1, "$0"}, {0, "end"}}};
// $2 in the second line mirrors the reset name typed in the first. The stops run clock, reset,
// register, reset value, and end in the clocked branch.
constexpr std::array<Line, 7> kVAlwaysReset = {{{0, "always @(posedge ${1:clk} or negedge ${2:rst_n}) begin"},
                                                {1, "if (!$2) begin"},
                                                {2, "${3:q} <= ${4:1'b0};"},
                                                {1, "end else begin"},
                                                {2, "$0"},
                                                {1, "end"},
                                                {0, "end"}}};
constexpr std::array<Line, 3> kVAlwaysStar = {{{0, "always @(*) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 1> kReg = {{{0, "reg ${1:name};"}}};
// Stop 1 is the upper bound, not the width: the default 7 declares eight bits. The ":0" after the
// closing brace is ordinary text.
constexpr std::array<Line, 1> kRegVec = {{{0, "reg [${1:7}:0] ${2:name};"}}};
constexpr std::array<Line, 1> kWire = {{{0, "wire ${1:name};"}}};
constexpr std::array<Line, 1> kWireVec = {{{0, "wire [${1:7}:0] ${2:name};"}}};
constexpr std::array<Line, 1> kVLocal = {{{0, "localparam integer ${1:NAME} = ${2:0};"}}};
constexpr std::array<Line, 1> kVParam = {{{0, "parameter integer ${1:NAME} = ${2:0};"}}};

constexpr std::array<Template, 10> kVerilog = {{
    {"for loop", "for", "for loop over an existing variable", kVFor, Ctx::Statement},
    {"always @(posedge clk)", "always", "synchronous block, no reset", kVAlways, Ctx::ModuleItem},
    {"always @(posedge clk or negedge rst_n)", "always", "synchronous block with an async active-low reset",
     kVAlwaysReset, Ctx::ModuleItem},
    {"always @(*)", "always", "combinational block", kVAlwaysStar, Ctx::ModuleItem},
    {"reg name;", "reg", "one-bit variable", kReg, Ctx::Declaration},
    {"reg [N:0] name;", "reg", "vector variable", kRegVec, Ctx::Declaration},
    {"wire name;", "wire", "one-bit net", kWire, Ctx::Declaration},
    {"wire [N:0] name;", "wire", "vector net", kWireVec, Ctx::Declaration},
    {"localparam integer NAME = 0;", "localparam", "typed local parameter", kVLocal, Ctx::Declaration},
    {"parameter integer NAME = 0;", "parameter", "typed parameter", kVParam, Ctx::Declaration},
}};

constexpr std::array<Line, 3> kSFor = {
    {{0, "for (int ${1:i} = 0; $1 < ${2:N}; $1++) begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 3> kFf = {{{0, "always_ff @(posedge ${1:clk}) begin"}, {1, "$0"}, {0, "end"}}};
// '0 fills a register of any width, so this needs no stop for the reset value, unlike the Verilog
// template with its 1'b0.
constexpr std::array<Line, 7> kFfReset = {{{0, "always_ff @(posedge ${1:clk} or negedge ${2:rst_n}) begin"},
                                           {1, "if (!$2) begin"},
                                           {2, "${3:q} <= '0;"},
                                           {1, "end else begin"},
                                           {2, "$0"},
                                           {1, "end"},
                                           {0, "end"}}};
constexpr std::array<Line, 3> kComb = {{{0, "always_comb begin"}, {1, "$0"}, {0, "end"}}};
constexpr std::array<Line, 1> kLogic = {{{0, "logic ${1:name};"}}};
constexpr std::array<Line, 1> kLogicVec = {{{0, "logic [${1:7}:0] ${2:name};"}}};
constexpr std::array<Line, 1> kSLocal = {{{0, "localparam int ${1:NAME} = ${2:0};"}}};
constexpr std::array<Line, 1> kSParam = {{{0, "parameter int ${1:NAME} = ${2:0};"}}};

constexpr std::array<Template, 8> kSystemVerilog = {{
    {"for loop", "for", "for loop with a local loop variable", kSFor, Ctx::Statement},
    {"always_ff @(posedge clk)", "always_ff", "synchronous block, no reset", kFf, Ctx::ModuleItem},
    {"always_ff with reset", "always_ff", "synchronous block with an async active-low reset", kFfReset,
     Ctx::ModuleItem},
    {"always_comb begin/end", "always_comb", "combinational block", kComb, Ctx::ModuleItem},
    {"logic name;", "logic", "one-bit variable", kLogic, Ctx::Declaration},
    {"logic [N:0] name;", "logic", "packed variable", kLogicVec, Ctx::Declaration},
    {"localparam int NAME = 0;", "localparam", "typed local parameter", kSLocal, Ctx::Declaration},
    {"parameter int NAME = 0;", "parameter", "typed parameter", kSParam, Ctx::Declaration},
}};

// The tab stops' defaults recorded while one template is written as plain text.
using Defaults = std::vector<std::pair<std::uint32_t, std::string_view>>;

// Returns the earliest entry for the number, so a later default for the same stop does not replace
// it. A stop without one, such as $0, gives empty text. The views point into the template's own
// text.
std::string_view recorded(const Defaults& defaults, std::uint32_t number) {
  for (const auto& [n, text] : defaults) {
    if (n == number) return text;
  }
  return {};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number that fits 32 bits from `text` at `pos`; advances `pos`.
std::optional<std::uint32_t> number_at(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  std::uint64_t value = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
    // Checked after each digit, so the value is at most 4294967295 before the next multiplication
    // and cannot overflow 64 bits. On this failure `pos` has already moved; write_tab_stop passes
    // a copy and is not affected.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Writes the tab stop that starts at the "$" at `pos`; false when it is none
// of the snippet forms. On success `pos` is past the tab stop.
bool write_tab_stop(std::string_view text, std::size_t& pos, Defaults& defaults, std::string& out) {
  std::size_t p = pos + 1;
  if (p < text.size() && text[p] == '{') {
    ++p;
    if (p < text.size() && text[p] == '+') ++p;
    const auto number = number_at(text, p);
    if (!number || p >= text.size()) return false;
    std::string_view value;
    if (text[p] == ':') {
      // The default ends at the first closing brace, so a default cannot contain a nested stop or
      // a brace of its own.
      const std::size_t close = text.find('}', p + 1);
      if (close == std::string_view::npos) return false;
      value = text.substr(p + 1, close - p - 1);
      p = close;
    } else if (text[p] != '}') {
      return false;
    }
    // Both ${2} and ${2:} land here and repeat what was recorded earlier. A stop with its own text
    // writes that text, even if the number already has a default.
    if (value.empty()) {
      out += recorded(defaults, *number);
    } else {
      defaults.emplace_back(*number, value);
      out += value;
    }
    pos = p + 1;
    return true;
  }
  const auto number = number_at(text, p);
  if (!number) return false;
  out += recorded(defaults, *number);
  pos = p;
  return true;
}

// Copies the text between stops unchanged. `defaults` belongs to the caller and carries over from
// one line of a template to the next.
void write_plain(std::string_view text, Defaults& defaults, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t dollar = text.find('$', pos);
    if (dollar == std::string_view::npos) {
      out += text.substr(pos);
      return;
    }
    out += text.substr(pos, dollar - pos);
    pos = dollar;
    if (!write_tab_stop(text, pos, defaults, out)) {
      // Not a tab stop: the dollar is kept and scanning resumes just after it, so the loop always
      // advances and the following characters are written as text.
      out += '$';
      pos = dollar + 1;
    }
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Else arms share the statement flag, as the request does not tell whether an if comes before.
// Declarations are offered in every context.
bool fits(TemplateContext context, const Request& request) {
  switch (context) {
    case TemplateContext::Statement:
    case TemplateContext::ElseArm:
      return request.statement;
    case TemplateContext::ModuleItem:
      return request.module_level;
    case TemplateContext::Declaration:
      return true;
  }
  return false;
}

// Needs a non-null request.layout. The documentation uses its own layout, with no base indentation
// and two spaces per level, so it does not depend on where the cursor is.
json::Json item_of(const Template& t, const protocol::Range& range, const Request& request) {
  static const vlog_refactor::instantiate::Layout kDocLayout{"", "  "};
  json::Json item(json::Json::value_t::object);
  item["label"] = t.label;
  item["kind"] = completion::item_kind::kSnippet;
  item["detail"] = fmt::format("{} — template", t.description);
  item["documentation"] = {
      {"kind", "markdown"},
      {"value", fmt::format("```systemverilog\n{}\n```", Template::render(t.lines, kDocLayout, false))}};
  item["sortText"] = fmt::format("3{}", t.label);
  // Clients filter on the trigger instead of the label, so typing "if" still finds "if/else" and
  // "always_ff" finds "always_ff with reset".
  item["filterText"] = t.trigger;
  // In the protocol 2 means snippet and 1 plain text, which must agree with the flag given to
  // render below. Insert mode 1 tells the client to take the text as is; render has already
  // indented the later lines, and a client adjusting them would indent twice.
  item["insertTextFormat"] = request.snippets ? 2 : 1;
  item["insertTextMode"] = 1;
  item["textEdit"] = {{"range", protocol::to_json(range)},
                      {"newText", Template::render(t.lines, *request.layout, request.snippets)}};
  return item;
}

}  // namespace

Dialect dialect(const std::optional<std::string>& path) {
  if (!path) return Dialect::Verilog;
  const std::string_view p = *path;
  const std::size_t slash = p.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Dialect::Verilog;
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension, so ".sv" is Verilog. Only the last dot
  // counts: "a.b.SVH" gives "svh" and is SystemVerilog.
  if (dot == std::string_view::npos || dot == 0) return Dialect::Verilog;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 2 && ext.size() != 3) return Dialect::Verilog;
  std::string lower(ext);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return (lower == "sv" || lower == "svh") ? Dialect::SystemVerilog : Dialect::Verilog;
}

std::string Template::render(std::span<const Line> lines, const vlog_refactor::instantiate::Layout& layout,
                             bool snippet) {
  std::string out;
  Defaults defaults;
  // The lines are snippet text already; the indentation is written as it stands.
  const std::string indent = snippet ? completion::snippet_literal(layout.indent) : layout.indent;
  const std::string unit = snippet ? completion::snippet_literal(layout.unit) : layout.unit;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t line_start = out.size();
    // The first line gets no indentation because it is inserted where the replaced text starts;
    // only later lines need the base indentation and their depth.
    if (k > 0) {
      out += '\n';
      out += indent;
      for (std::uint8_t d = 0; d < lines[k].depth; ++d) out += unit;
    }
    if (snippet) {
      out += lines[k].text;
      continue;
    }
    // The same `defaults` serves all lines, so "if (!$2) begin" in a reset template becomes "if
    // (!rst_n) begin" from the default in the line before it.
    write_plain(lines[k].text, defaults, out);
    // Blanks are trimmed back to this point, just past the line's own newline. Newlines count as
    // blank, so without it a line holding only $0 would lose its break and join its neighbour.
    const std::size_t keep = line_start + (k > 0 ? 1 : 0);
    while (out.size() > keep && is_blank(out.back())) out.pop_back();
  }
  return out;
}

std::span<const Template> common() { return kCommon; }
std::span<const Template> verilog() { return kVerilog; }
std::span<const Template> systemverilog() { return kSystemVerilog; }

// request.path must not be null, though the optional it points to may be empty, which selects the
// Verilog table.
void add_templates(completion::Items& items, const Request& request) {
  const std::span<const Template> own =
      dialect(*request.path) == Dialect::SystemVerilog ? systemverilog() : verilog();
  for (const std::span<const Template> table : {common(), own}) {
    for (const Template& t : table) {
      // Tested before the filters, so a full list is marked incomplete while any template is still
      // unexamined, even one that would not fit.
      if (items.full()) {
        items.set_incomplete();
        return;
      }
      if (!fits(t.context, request)) continue;
      // The trigger must start with the prefix, not the reverse: "alw" offers the always
      // templates, "alwaysx" none.
      if (!candidates::starts_with_ignore_case(t.trigger, request.prefix)) continue;
      if (items.seen(t.label)) continue;
      items.push(item_of(t, items.range(), request));
    }
  }
}

}  // namespace tarvek_server::templates
