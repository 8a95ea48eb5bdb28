// Hover: declarations and the expansion of macros.

#include "tarvek_server/features/hover.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <variant>

#include "support/overloaded.h"
#include "tarvek_server/engines/nav.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/span_holds.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::hover {

namespace {

using vlog_parser::defines::Define;
namespace ws = vlog_semantic::workspace;

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t longest_backtick_run(std::string_view s) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : s) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A macro use inside a body: a backtick that does not follow another one,
// followed by a name character.
bool has_nested_use(std::string_view body) {
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    if (body[i] != '`' || (i > 0 && body[i - 1] == '`')) continue;
    if (vlog_parser::token::is_identifier_byte(body[i + 1])) return true;
  }
  return false;
}

// Past the string literal that starts at `i` (a quote); npos when unterminated.
std::size_t skip_string(std::string_view s, std::size_t i) {
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '\\') {
      ++j;
    } else if (s[j] == '"') {
      return j + 1;
    }
  }
  return std::string_view::npos;
}

// The arguments of the use's first parenthesised list, each trimmed; none
// when the list does not close.
std::optional<std::vector<std::string_view>> arguments(std::string_view use) {
  const std::size_t open = use.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> args;
  std::size_t depth = 1;
  std::size_t start = open + 1;
  std::size_t i = open + 1;
  while (i < use.size()) {
    const char c = use[i];
    if (c == '"') {
      i = skip_string(use, i);
      if (i == std::string_view::npos) return std::nullopt;
      continue;
    }
    if (use.substr(i, 2) == "/*") {
      const std::size_t close = use.find("*/", i + 2);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 2;
      continue;
    }
    if (use.substr(i, 2) == "//") {
      const std::size_t eol = use.find_first_of("\r\n", i);  // a lone "\r" ends the line too
      if (eol == std::string_view::npos) return std::nullopt;
      i = eol;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth <= 1) {
        if (i == open + 1) return args;  // nothing between the parentheses
        args.push_back(trim(use.substr(start, i - start)));
        return args;
      }
      --depth;
    } else if (c == ',' && depth == 1) {
      args.push_back(trim(use.substr(start, i - start)));
      start = i + 1;
    }
    ++i;
  }
  return std::nullopt;
}

struct Param {
  std::string_view name;
  std::string_view value;
};

// The parameters with the values this use gives them; none when the use
// cannot be read against the parameter list.
std::optional<std::vector<Param>> bind_params(const std::vector<std::string>& params, std::string_view use) {
  const auto args = arguments(use);
  if (!args || args->size() != params.size()) return std::nullopt;
  std::vector<Param> out;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const std::string_view text = params[k];
    const std::size_t eq = text.find('=');
    const std::string_view name = trim(text.substr(0, eq));
    const std::string_view fallback = eq == std::string_view::npos ? "" : trim(text.substr(eq + 1));
    if (name.empty() || !std::all_of(name.begin(), name.end(), vlog_parser::token::is_identifier_byte))
      return std::nullopt;
    out.push_back({name, (*args)[k].empty() ? fallback : (*args)[k]});
  }
  return out;
}

// The body with each whole-word parameter name replaced by its value, in one
// pass: strings, escaped identifiers and nested macro names are left alone.
std::string substitute(std::string_view body, const std::vector<Param>& params) {
  std::string out;
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {
      const std::size_t end = skip_string(body, i);
      if (end == std::string_view::npos) {
        out += body.substr(i);
        break;
      }
      out += body.substr(i, end - i);
      i = end;
    } else if (c == '\\') {
      const std::size_t end = std::min(body.find_first_of(" \t\n\f\r", i), body.size());
      out += body.substr(i, end - i);
      i = end;
    } else if (c == '`' && i + 1 < body.size() &&
               (body[i + 1] == '"' || body[i + 1] == '\\' || body[i + 1] == '`')) {
      out += body.substr(i, 2);
      i += 2;
    } else if (c == '`' && i + 1 < body.size() && vlog_parser::token::is_identifier_byte(body[i + 1])) {
      std::size_t end = i + 1;
      while (end < body.size() && vlog_parser::token::is_identifier_byte(body[end])) ++end;
      out += body.substr(i, end - i);
      i = end;
    } else if (vlog_parser::token::is_identifier_byte(c)) {
      std::size_t end = i;
      while (end < body.size() && vlog_parser::token::is_identifier_byte(body[end])) ++end;
      const std::string_view word = body.substr(i, end - i);
      const auto param =
          std::find_if(params.begin(), params.end(), [&](const Param& p) { return p.name == word; });
      out += param == params.end() ? word : param->value;
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// One step of `use` on `body`, the definition's body or its code.
std::optional<std::string> expansion(const Define& define, std::string_view body, std::string_view use) {
  if (!define.params) {
    if (!has_nested_use(define.code())) return std::nullopt;
    return std::string(body);
  }
  const auto params = bind_params(*define.params, use);
  if (!params) return std::nullopt;
  return substitute(body, *params);
}

// The byte length of the first `count` characters of `text`, or npos when it
// has no more than `count`.
std::size_t prefix_of_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return i;
    ++seen;
  }
  return std::string_view::npos;
}

}  // namespace

std::string inline_code(std::string_view text) {
  const std::size_t run = longest_backtick_run(text);
  if (run == 0) return fmt::format("`{}`", text);
  const std::string ticks(run + 1, '`');
  return fmt::format("{} {} {}", ticks, text, ticks);
}

std::string fenced(std::string_view content) {
  const std::string fence(std::max<std::size_t>(3, longest_backtick_run(content) + 1), '`');
  return fmt::format("{}systemverilog\n{}\n{}", fence, content, fence);
}

std::string define_text(std::string_view name, const Define& define, std::optional<std::string_view> location,
                        std::optional<std::string_view> use) {
  std::string signature = define.params ? fmt::format("`define {}({})", name, fmt::join(*define.params, ", "))
                                        : fmt::format("`define {}", name);
  if (!define.body.empty()) signature += " " + define.body;
  std::string out;
  if (location) out += fmt::format("defined in {}\n\n", inline_code(*location));
  out += fenced(signature);
  if (!use) return out;
  auto expanded = expansion(define, define.body, *use);
  if (!expanded) return out;
  bool truncated = false;
  if (const std::size_t cut = prefix_of_characters(*expanded, kExpansionCap); cut != std::string::npos) {
    expanded->resize(cut);
    *expanded += " \u2026";
    truncated = true;
  }
  out += "\n\n**expands to**\n\n" + fenced(*expanded);
  // A backtick word in a comment of the body is no macro use.
  const auto code = expansion(define, define.code(), *use);
  if (code && has_nested_use(std::string_view(*code).substr(0, prefix_of_characters(*code, kExpansionCap))))
    out += "\n\n*one step: a nested macro use is left as written*";
  if (truncated) out += fmt::format("\n\n*truncated at {} characters*", kExpansionCap);
  return out;
}

}  // namespace tarvek_server::hover

namespace tarvek_server::server {

namespace {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::span::holds;
using vlog_parser::span::TextRange;

json::Json answer(const convert::Positions& positions, std::string text, TextRange range) {
  return {{"contents", {{"kind", "markdown"}, {"value", std::move(text)}}},
          {"range", protocol::to_json(positions.range(range))}};
}

// The 1-based line of `offset` in the current text of `path`, as the editor
// counts lines; none when the text cannot be read (the read checks the file
// as every read from disk does).
std::optional<std::uint32_t> line_number(const state::Workspace& workspace, std::string_view path,
                                         std::uint32_t offset) {
  for (const auto& [uri, d] : workspace.documents) {
    if (d.path && state::same_path(*d.path, path)) return d.positions().line(offset) + 1;
  }
  const std::optional<std::string> text = workspace.text_of(path);
  if (!text) return std::nullopt;
  const vlog_parser::line_index::LineIndex lines(*text);
  const convert::LineTable table(*text);
  return convert::Positions(*text, lines, table).line(offset) + 1;
}

// "name.sv:12", or the name alone without a line; none outside the index.
std::optional<std::string> location_text(const state::Workspace& workspace, ws::FileId file,
                                         std::uint32_t offset) {
  const ws::WorkspaceIndex& index = workspace.index();
  if (ws::index(file) >= index.files.size()) return std::nullopt;
  const std::string& path = index.files[ws::index(file)];
  std::string text = vlog_refactor::scope::display(path);
  if (const auto line = line_number(workspace, path, offset)) text += fmt::format(":{}", *line);
  return text;
}

std::string macro_text(const state::Workspace& workspace, const state::Document& d, std::string_view name,
                       std::string_view use) {
  const nav::MacroDefinitions found = nav::macro_definitions(workspace, d, name);
  if (found.own != nullptr) return hover::define_text(name, *found.own, std::nullopt, use);
  if (found.indexed.empty()) return fmt::format("`` `{} `` — no definition found", name);
  std::vector<std::string> texts;
  for (const auto& [file, define] : found.indexed) {
    const auto where = location_text(workspace, file, define->range.start);
    texts.push_back(hover::define_text(name, *define,
                                       where ? std::optional<std::string_view>(*where) : std::nullopt, use));
  }
  if (texts.size() == 1) return std::move(texts.front());
  return fmt::format("`` `{} `` is defined {} times\n\n---\n\n{}", name, texts.size(),
                     fmt::join(texts, "\n\n---\n\n"));
}

std::optional<TextRange> hover_range(const analysis::Semantics& sem, std::uint32_t offset) {
  if (const auto ref = vlog_semantic::reference_at(sem, offset)) return sem.references[*ref].range;
  for (const model::Symbol& symbol : sem.symbols) {
    if (holds(symbol.name_range, offset)) return symbol.name_range;
  }
  return std::nullopt;
}

// The whole lines of a declaration, without the blanks that end them.
std::string_view declaration_lines(const convert::Positions& positions, const model::Symbol& symbol) {
  std::string_view lines = positions.whole_lines(symbol.range.start, symbol.range.end);
  while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\t' || lines.back() == '\r' ||
                            lines.back() == '\n' || lines.back() == '\f' || lines.back() == '\v'))
    lines.remove_suffix(1);
  return lines;
}

std::string declaration_text(const convert::Positions& positions, const model::Symbol& symbol) {
  return fmt::format("**{}** {}\n\n{}", model::outline_word(symbol.kind), hover::inline_code(symbol.name),
                     hover::fenced(declaration_lines(positions, symbol)));
}

// Where each indexed definition is declared.
std::string indexed_text(const state::Workspace& workspace, std::span<const ws::Def> defs) {
  std::vector<std::string> parts;
  for (const ws::Def& def : defs) {
    // The line of the definition in the file's current text, in the arm
    // the design compiles where the file declares it in each.
    std::optional<TextRange> now = locate::current_range(workspace, def);
    if (now) now = nav::in_force(workspace, def, *now);
    const auto where = location_text(workspace, def.file, now ? now->start : def.name_range.start);
    parts.push_back(fmt::format("**{}** — declared in {}", model::outline_word(def.kind),
                                hover::inline_code(where.value_or("the workspace"))));
  }
  return fmt::format("{}", fmt::join(parts, "\n\n"));
}

// A declaration of another file, with where it stands, from the file's text
// as the refactoring scope read it.
std::string elsewhere_text(const nav::Bound& bound) {
  const vlog_parser::line_index::LineIndex lines(bound.text);
  const convert::LineTable table(bound.text);
  const convert::Positions positions(bound.text, lines, table);
  const model::Symbol& symbol = *bound.declared;
  const std::string where = fmt::format("{}:{}", vlog_refactor::scope::display(bound.path),
                                        positions.line(symbol.name_range.start) + 1);
  return fmt::format("**{}** {} — declared in {}\n\n{}", model::outline_word(symbol.kind),
                     hover::inline_code(symbol.name), hover::inline_code(where),
                     hover::fenced(declaration_lines(positions, symbol)));
}

// The one of the index's definitions that is the declaration `bound`
// names; null where none is.
const ws::Def* among(const state::Workspace& workspace, std::span<const ws::Def> defs,
                     const nav::Bound& bound) {
  const ws::WorkspaceIndex& index = workspace.index();
  const auto found = std::find_if(defs.begin(), defs.end(), [&](const ws::Def& def) {
    if (ws::index(def.file) >= index.files.size() ||
        !state::same_path(index.files[ws::index(def.file)], bound.path))
      return false;
    const auto now = locate::current_range(workspace, def);
    return now && *now == bound.declared->name_range;
  });
  return found == defs.end() ? nullptr : &*found;
}

}  // namespace

Outcome handle_hover(const state::Workspace& workspace, const params::HoverParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Positions positions = d->positions();
  const std::uint32_t offset = positions.offset(p.position);
  if (const auto name = nav::argument_at(workspace, *d, offset)) {
    if (!name->local) return answer(positions, indexed_text(workspace, name->defs), name->range);
    nav::ScopeReading reading(workspace, *d);
    // A declaration of the document's own that the design leaves out.
    if (const std::optional<nav::Bound> bound = reading.argument_bound(*name->local, name->range)) {
      if (bound->kind == nav::Bound::Kind::Nothing) return null_answer();
      const std::string text = bound->kind == nav::Bound::Kind::Here
                                   ? declaration_text(positions, *bound->declared)
                                   : elsewhere_text(*bound);
      return answer(positions, text, name->range);
    }
    // A name the document declares in each arm of its own condition: the
    // declaration the arm where the argument stands means.
    const auto arms = reading.arm_places(*name->local, offset);
    return answer(positions,
                  declaration_text(positions, arms ? *arms->declared : d->semantics.symbol(*name->local)),
                  name->range);
  }
  if (const auto* token = nav::macro_at(*d, offset)) {
    const std::string_view name = nav::macro_name(token->text);
    if (!name.empty())
      return answer(positions, macro_text(workspace, *d, name, token->text), {token->start, token->end});
  }
  const auto range = hover_range(d->semantics, offset);
  if (!range) return null_answer();
  const auto site = d->external.definition_of(d->semantics, offset);
  // Where the document alone may read the name wrongly, the declaration it
  // binds to as the refactoring scope reads it, as definition answers it.
  if (const auto ref = vlog_semantic::reference_at(d->semantics, offset)) {
    nav::ScopeReading reading(workspace, *d);
    // A name that declares itself in its own arm of a condition.
    if (const model::Symbol* own = reading.declared_in_arm(*ref))
      return answer(positions, declaration_text(positions, *own), *range);
    if (const std::optional<nav::Bound> bound = reading.bound(*ref)) {
      switch (bound->kind) {
        case nav::Bound::Kind::Nothing:
          return null_answer();
        case nav::Bound::Kind::Here:
          return answer(positions, declaration_text(positions, *bound->declared), *range);
        case nav::Bound::Kind::Elsewhere: {
          // The index's words where it found that declaration too, for
          // that declaration alone.
          const auto* e = site ? std::get_if<ws::site::External>(&*site) : nullptr;
          const ws::Def* indexed = e == nullptr ? nullptr : among(workspace, e->defs, *bound);
          if (indexed == nullptr) return answer(positions, elsewhere_text(*bound), *range);
          return answer(positions, indexed_text(workspace, std::span(indexed, 1)), *range);
        }
      }
    }
  }
  if (!site) return null_answer();
  std::string text =
      std::visit(support::overloaded{
                     [&](const ws::site::Local& l) { return declaration_text(positions, *l.symbol); },
                     [&](const ws::site::External& e) { return indexed_text(workspace, e.defs); },
                 },
                 *site);
  return answer(positions, std::move(text), *range);
}

}  // namespace tarvek_server::server
