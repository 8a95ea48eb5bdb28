/*
 * Gathers what the lint rules share for one file and puts off the costly parts until a rule asks.
 * from_parse stores the borrowed views and settles which line index the rules see. semantics and
 * signals fill their caches under one mutex, both reaching a lazy model through model_locked.
 * line_text and comments keep no cache and work out their answer on each call.
 */
#include "vlog_linter/context.h"

#include <algorithm>

#include "vlog_parser/lexer/line_ends.h"
#include "vlog_parser/lexer/strings.h"
#include "vlog_semantic/analyze.h"

namespace vlog_linter::context {

namespace {

// True when `offset` does not cut a UTF-8 sequence of `text` (the end counts).
bool on_char_boundary(std::string_view text, std::uint32_t offset) {
  if (offset >= text.size()) return offset == text.size();
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

LintContext LintContext::from_parse(std::string_view text, std::span<const vlog_parser::token::Token> tokens,
                                    const vlog_parser::ast::SourceFile& parse,
                                    const vlog_parser::line_index::LineIndex& line_index,
                                    std::optional<std::string> file_name) {
  LintContext ctx;
  ctx.text = text;
  ctx.tokens = tokens;
  ctx.parse = &parse;
  ctx.line_index = &line_index;
  // The replacement index lives on the heap, so line_index stays valid when the context is moved
  // and own_lines changes hands.
  if (vlog_parser::line_ends::has_lone_cr(text)) {
    ctx.own_lines = std::make_unique<const vlog_parser::line_index::LineIndex>(
        vlog_parser::line_ends::editor_line_starts(text), static_cast<std::uint32_t>(text.size()));
    ctx.line_index = ctx.own_lines.get();
  }
  ctx.file_name = std::move(file_name);
  ctx.strings = vlog_parser::strings::string_literals(tokens);
  return ctx;
}

const vlog_semantic::Semantics& LintContext::semantics() {
  // This looks only at which alternative the variant holds, and a lazy build fills the optional
  // inside without changing that, so no lock is needed yet. borrow_semantics does change it,
  // without locking, so it must be called before threads share the context.
  if (auto* borrowed = std::get_if<semantics_cell::Borrowed>(&semantics_cell)) return *borrowed->semantics;
  std::lock_guard lock(*first_use);
  return model_locked();
}

const vlog_semantic::Semantics& LintContext::model_locked() {
  if (auto* borrowed = std::get_if<semantics_cell::Borrowed>(&semantics_cell)) return *borrowed->semantics;
  auto& lazy = std::get<semantics_cell::Lazy>(semantics_cell);
  // Filled once and then left alone, so references handed out earlier stay valid.
  if (!lazy.semantics) lazy.semantics = vlog_semantic::analyze(*parse, text);
  return *lazy.semantics;
}

const vlog_linter::signals::Signals& LintContext::signals() {
  std::lock_guard lock(*first_use);
  // Goes through model_locked because the mutex is not recursive: semantics() would try to lock it
  // again on a lazy model.
  if (!signal_table) signal_table = vlog_linter::signals::build(*parse, tokens, model_locked());
  return *signal_table;
}

std::string_view LintContext::line_text(std::uint32_t line) const {
  const auto& starts = line_index->line_starts();
  if (line == 0 || line > starts.size()) return {};
  const std::uint32_t start = starts[line - 1];
  // The next line's start is one past its line end; the last line runs to the end.
  const std::uint32_t end = line < starts.size() ? starts[line] - 1 : static_cast<std::uint32_t>(text.size());
  if (start > end || end > text.size()) return {};
  if (!on_char_boundary(text, start) || !on_char_boundary(text, end)) return {};
  return text.substr(start, end - start);
}

std::vector<vlog_parser::token::Comment> LintContext::comments() const {
  std::vector<vlog_parser::token::Comment> out;
  for (const auto& token : tokens) {
    out.insert(out.end(), token.leading().begin(), token.leading().end());
    if (token.trailing() != nullptr) out.push_back(*token.trailing());
  }
  // Leading comments come before their token and a trailing one after it,
  // so the list is nearly always in order already.
  const auto before = [](const auto& a, const auto& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  };
  if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
  return out;
}

}  // namespace vlog_linter::context
