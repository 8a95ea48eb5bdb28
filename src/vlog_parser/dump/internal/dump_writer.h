/*
 * Builds indented text by appending lines to a string owned by the caller. A typical node method
 * writes a header through line() and then holds a Nest, so what it writes next lands one level
 * deeper until the scope ends. The output string and the current depth are the only state, and
 * writers of nested parts share both. Text already rendered at depth 0 joins in through embed().
 */
#pragma once

// The line writer of every dump (dump.h): the tree dump builds on it, and the
// dumps of statements, declarations and items write through it. Expressions,
// data types, timing controls and items are written by the tree dump at the
// writer's own indentation.

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "vlog_parser/dump/dump.h"
#include "vlog_parser/parser/internal/parser.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_parser::dump::detail {

inline std::string r(ast::TextRange range) { return fmt::format("{}..{}", range.start, range.end); }

// ` key="value"` when the value is present, else nothing.
inline std::string opt(std::string_view key, const std::optional<std::string_view>& value) {
  // The leading space lets callers append several results to a header line without handling
  // separators for absent values.
  return value ? fmt::format(" {}={}", key, parser::quote(*value)) : std::string();
}

class Writer {
 public:
  Writer(std::string& out, int depth) : out_(out), depth_(depth) {}

  void line(std::string_view role, std::string_view text) {
    // Two spaces per level, so depth 3 gives six. The depth must not be negative, since the cast
    // would turn it into a huge count.
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    if (!role.empty()) {
      out_ += role;
      out_ += ": ";
    }
    out_ += text;
    out_ += '\n';
  }
  // `text` (lines at depth 0) written at this depth, its first line under `role`.
  void embed(std::string_view role, std::string_view text) {
    bool first = true;
    while (!text.empty()) {
      std::size_t eol = text.find('\n');
      std::string_view one = text.substr(0, eol);
      if (first) {
        line(role, one);
      } else {
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
        out_ += one;
        out_ += '\n';
      }
      first = false;
      // A last line without a newline must end the loop here: npos + 1 wraps to 0, and the same
      // text would be read again forever.
      text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    }
  }

  void comment(std::string_view role, const ast::Comment& c) {
    line(role, fmt::format("comment {} {}{}", parser::quote(c.text), r({c.start, c.end}),
                           c.blank_before ? " blank" : ""));
  }
  void comments(std::string_view role, ast::List<ast::Comment> list) {
    for (const ast::Comment& c : list) comment(role, c);
  }
  void raw(std::string_view role, const ast::RawText& t) {
    line(role, fmt::format("raw {} {} col {}", parser::quote(t.text), r(t.range), t.column));
  }
  // Only what is present gets a line, so a node without comments, attributes or blank lines adds
  // nothing.
  void meta(const ast::Meta& m) {
    comments("leading", m.leading());
    comments("before_sep", m.before_sep());
    for (const ast::RawText& a : m.attributes()) raw("attribute", a);
    if (m.trailing) comment("trailing", *m.trailing);
    if (m.blank_before) line("", "blank_before");
    if (m.blank_after_comments) line("", "blank_after_comments");
  }
  void name(std::string_view role, const ast::Name& n) {
    line(role, parser::quote(n.text) + " " + r(n.range));
  }
  void text(std::string_view role, std::string_view t) { line(role, parser::quote(t)); }

  // Written by the tree dump (dump.cpp) in place.
  void expr(std::string_view role, const ast::Expr* e);
  void data_type(std::string_view role, const ast::DataType& t);
  void timing(std::string_view role, const ast::TimingControl& t);
  void items(ast::List<ast::Item> list);

  void expr_item(std::string_view role, const ast::ExprItem& item) {
    line(role, "item " + r(item.range));
    Nest n(*this);
    meta(item.meta);
    expr("expr", item.expr);
  }
  void dim(const ast::Dim& d) {
    if (const auto* b = std::get_if<ast::dim::Bounds>(&d.kind)) {
      line("dim", "Bounds " + r(d.range));
      Nest n(*this);
      expr("first", b->first);
      expr("second", b->second);
    } else {
      // Any kind other than Bounds and Unsized is written as Wildcard, so a new alternative needs
      // its own branch.
      line("dim",
           (std::holds_alternative<ast::dim::Unsized>(d.kind) ? "Unsized " : "Wildcard ") + r(d.range));
    }
  }
  void dims(ast::List<ast::Dim> list) {
    for (const ast::Dim& d : list) dim(d);
  }
  void directive(const ast::ListDirective& d) {
    line("directive", fmt::format("index {}{}", d.index, d.comma ? " comma" : ""));
    Nest n(*this);
    raw("text", {d.text, d.range, d.column});
    meta(d.meta);
  }
  void directives(ast::List<ast::ListDirective> list) {
    for (const ast::ListDirective& d : list) directive(d);
  }

  // Raises the depth for the life of a scope. It must be a named local, because a temporary would
  // restore the depth at once, and it cannot be copied, because each copy would lower the depth
  // again.
  struct Nest {
    explicit Nest(Writer& w) : w(w) { ++w.depth_; }
    ~Nest() { --w.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Writer& w;
  };

 protected:
  std::string& out_;
  int depth_;
};

}  // namespace vlog_parser::dump::detail
