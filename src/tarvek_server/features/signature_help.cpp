// Signature help for the module being instantiated.

#include "tarvek_server/features/signature_help.h"

#include <fmt/format.h>

#include "support/unicode.h"
#include "tarvek_server/engines/instantiation_items.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::signature {
namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

// Matches on kind as well as text, so a string or comment token that reads "(" is not taken for
// punctuation.
bool is_symbol(const Token& t, std::string_view text) {
  return t.kind == TokenKind::Symbol && t.text == text;
}
// A macro usage can carry the identifier kind too; it is turned away here, so module, instance and
// connection names are read from plain identifiers alone.
bool is_name(const Token& t) { return t.kind == TokenKind::Ident && !t.is_macro(); }

// The index of the "(" that the ")" at `close` matches, counting parentheses only.
std::optional<std::size_t> matching_open(std::span<const Token> tokens, std::size_t close) {
  std::size_t depth = 0;
  // The scan starts just below `close`, so that parenthesis is not counted itself. Going back from
  // the last ")" of `#(f(1))`, the inner ")" raises depth to 1, its "(" lowers it to 0, and the
  // next "(" is the match. Testing `k-- > 0` lets index 0 be read without wrapping the unsigned
  // counter.
  for (std::size_t k = close; k-- > 0;) {
    if (is_symbol(tokens[k], ")")) ++depth;
    if (is_symbol(tokens[k], "(")) {
      if (depth == 0) return k;
      --depth;
    }
  }
  return std::nullopt;
}

// The list that the "(" at `p` opens, when it is an instantiation's.
std::optional<List> list_opened_at(std::span<const Token> tokens, std::size_t p) {
  // Both tokens before the parenthesis are read below, and `p - 2` would wrap for a smaller index.
  if (p < 2) return std::nullopt;
  const Token& before = tokens[p - 1];
  const Token& module_or_close = tokens[p - 2];
  // `fifo #(` is a parameter list: "#" before the parenthesis and the module name before that.
  if (is_symbol(before, "#") && is_name(module_or_close)) return List{module_or_close.text, true, p};
  if (!is_name(before)) return std::nullopt;
  // `fifo u1 (` is a port list: two names in a row, of which the first is the module.
  if (is_name(module_or_close)) return List{module_or_close.text, false, p};
  // In `fifo #(8) u1 (` a ")" stands before the instance name, so the module is found by jumping
  // back over the whole parameter list to its "(" and requiring "#" and a name in front of it. A
  // ")" that closes anything else gives none.
  if (!is_symbol(module_or_close, ")")) return std::nullopt;
  const auto q = matching_open(tokens, p - 2);
  if (!q || *q < 2 || !is_symbol(tokens[*q - 1], "#") || !is_name(tokens[*q - 2])) return std::nullopt;
  return List{tokens[*q - 2].text, false, p};
}

// Counts what the protocol's label offsets are measured in: a code point from 0x10000 up takes two
// units, any other one. The loop relies on each decoded length being at least 1.
std::uint32_t utf16_length(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = support::decode_utf8(text, pos);
    units += d.code_point >= 0x10000 ? 2 : 1;
    pos += d.length;
  }
  return units;
}

}  // namespace

// Keeps a stack of the parentheses still open before the cursor, then tries them from the
// innermost outwards. In `fifo u (.din(x` the "(" after `din` is no instantiation's, because "."
// precedes the name, so the port list of `fifo` is the answer. A ")" with nothing open is ignored,
// which lets the scan survive half-written code.
std::optional<List> list_at(std::span<const Token> tokens, std::uint32_t cursor) {
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < tokens.size() && tokens[k].start < cursor; ++k) {
    if (is_symbol(tokens[k], "(")) open.push_back(k);
    if (is_symbol(tokens[k], ")") && !open.empty()) open.pop_back();
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (auto list = list_opened_at(tokens, *it)) return list;
  }
  return std::nullopt;
}

// Returns an index into `names`, so the caller must pass them in the order in which the entries
// are shown. None means that no entry is highlighted: after ".*", for a name not in the list, or
// when there are more commas than entries.
std::optional<std::size_t> active_entry(std::span<const Token> tokens, std::size_t open, std::uint32_t cursor,
                                        std::span<const std::string> names) {
  int depth = 0;
  std::size_t commas = 0;
  bool named = false;
  std::string_view name;  // empty: named mode without a name (".*")
  for (std::size_t k = open + 1; k < tokens.size() && tokens[k].start < cursor; ++k) {
    const Token& t = tokens[k];
    if (t.kind != TokenKind::Symbol || t.text.size() != 1) continue;
    const char c = t.text[0];
    if (c == '(' || c == '[' || c == '{') {
      // Commas inside nested brackets belong to an expression: `(a, {b, c}, d` counts two commas
      // and so gives entry 2.
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && c == ',') {
      ++commas;
    } else if (depth == 0 && c == '.' && k + 1 < tokens.size() &&
               (k - 1 == open || is_symbol(tokens[k - 1], ","))) {
      // Only a "." that starts a connection switches to named mode, so that
      // a positional `s.field` keeps counting commas.
      if (is_name(tokens[k + 1])) {
        // The name may lie at or past the cursor, since only the "." has to start before it. A
        // later connection overwrites an earlier one, so `(.a(x), .b(` ends with `b`.
        named = true;
        name = tokens[k + 1].text;
      } else if (is_symbol(tokens[k + 1], "*")) {
        named = true;
        name = {};
      }
    }
  }
  // Once a named connection was seen the comma count is dropped, because named connections may
  // come in any order.
  if (named) {
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return std::nullopt;
  }
  if (commas < names.size()) return commas;
  return std::nullopt;
}

// Builds one label such as `fifo #(W = 8, D = 4)` and records where each entry lies in it. A
// parameter without a value shows its name alone.
json::Json answer(const vlog_refactor::instantiate::InstantiationPlan& plan, bool parameters,
                  std::optional<std::size_t> active) {
  std::vector<std::string> labels;
  if (parameters) {
    for (const auto& p : plan.params) {
      labels.push_back(p.value.empty() ? p.name : fmt::format("{} = {}", p.name, p.value));
    }
  } else {
    for (const auto& p : plan.ports) labels.push_back(p.label());
  }
  if (labels.empty()) return json::Json(nullptr);
  std::string label = plan.module + (parameters ? " #(" : " (");
  // `units` runs along with `label` but counts UTF-16 units, where the string's size counts bytes.
  // `fifo #(` is 7 units, so `W = 8` gets [7, 12], and after the two units of ", " the next entry
  // starts at 14.
  std::uint32_t units = utf16_length(label);
  json::Json offsets = json::Json::array();
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (k > 0) {
      label += ", ";
      units += 2;
    }
    const std::uint32_t start = units;
    units += utf16_length(labels[k]);
    label += labels[k];
    offsets.push_back({{"label", {start, units}}});
  }
  label += ")";
  json::Json signature(json::Json::value_t::object);
  signature["label"] = std::move(label);
  if (!plan.notes.empty()) signature["documentation"] = fmt::format("{}", fmt::join(plan.notes, " "));
  signature["parameters"] = std::move(offsets);
  json::Json out(json::Json::value_t::object);
  // The index is written on the signature and again on the outer object, because clients that do
  // not know the signature's own field read the outer one.
  if (active) signature["activeParameter"] = *active;
  out["signatures"] = json::Json::array({std::move(signature)});
  out["activeSignature"] = 0;
  if (active) out["activeParameter"] = *active;
  return out;
}

}  // namespace tarvek_server::signature

namespace tarvek_server::server {

// 1.3 ms median inside the last instantiation of a 1 MB file
// (BM_SignatureHelp1MB, bench_completion, release): two scans of the tokens.
Outcome handle_signature_help(const state::Workspace& workspace, const params::SignatureHelpParams& p) {
  // Each step needs the one before it: the list names the module, the index gives its file, and
  // the plan is made from that file's text. A miss at any of them answers null.
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const std::uint32_t cursor = d->positions().offset(p.position);
  const auto tokens = d->tokens.tokens();
  const auto list = signature::list_at(tokens, cursor);
  if (!list) return null_answer();
  const auto path = vlog_refactor::instantiate::module_definition(workspace.index(), list->module);
  if (!path) return null_answer();
  const source_cache::SourceCache::Text text = workspace.shared_text_of(*path);
  if (!text.text) return null_answer();
  const auto& plan = workspace.instantiation_plan(*path, *text.text, text.hash, list->module);
  if (!plan) return null_answer();
  // Filled in the plan's own order, the same order in which `answer` lays out the labels, so the
  // index from `active_entry` fits both.
  std::vector<std::string> names;
  if (list->parameters) {
    for (const auto& param : plan->params) names.push_back(param.name);
  } else {
    for (const auto& port : plan->ports) names.push_back(port.name);
  }
  return signature::answer(*plan, list->parameters,
                           signature::active_entry(tokens, list->open, cursor, names));
}

}  // namespace tarvek_server::server
