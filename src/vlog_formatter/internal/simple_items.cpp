// Item kinds that need no layout of their own beyond a line or two: macro
// uses, exports, continuous assignments, lets, defparams, packages and
// generate regions.

#include <fmt/format.h>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {

std::string dpi_import_prefix(const ast::DpiImport& dpi) {
  std::string out = fmt::format("import {} ", dpi.linkage);
  if (dpi.property) out += fmt::format("{} ", *dpi.property);
  if (dpi.c_name) out += spaced_name(dpi.c_name->text) + " = ";
  return out;
}

const Doc* Fmt::macro_call(const ast::RawText& text, bool semicolon) const {
  const Doc* use = copied_text(text);
  if (!semicolon) return use;
  const Doc* parts[] = {use, doc::text(arena_, ";")};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::export_item(const ast::Export& e) const {
  return std::visit(support::overloaded{
                        [&](const ast::export_kind::Package& p) {
                          return doc::text(arena_, "export " + join_paths(p.paths.span()) + ";");
                        },
                        [&](const ast::export_kind::Dpi& d) {
                          std::string s = fmt::format("export {} ", d.linkage);
                          if (d.c_name) s += spaced_name(d.c_name->text) + " = ";
                          s += fmt::format("{} {};", d.kind, spaced_name(d.name.text));
                          return doc::text(arena_, s);
                        },
                    },
                    e);
}

const Doc* Fmt::cont_assign(const ast::item::ContAssign& assign) const {
  Docs docs{doc::text(arena_, "assign ")};
  if (assign.strength) {
    docs.push_back(
        doc::text(arena_, fmt::format("({}, {}) ", assign.strength->strength0, assign.strength->strength1)));
  }
  if (assign.delay != nullptr) {
    docs.push_back(doc::text(arena_, "#"));
    docs.push_back(expr(*assign.delay));
    docs.push_back(doc::text(arena_, " "));
  }
  const std::size_t n = assign.assigns.size();
  bool pair_comments = false;
  for (const ast::AssignPair& p : assign.assigns) pair_comments = pair_comments || !p.meta.leading().empty();
  Docs inner;
  for (std::size_t i = 0; i < n; ++i) {
    const ast::AssignPair& p = assign.assigns[i];
    // Comments after "assign" or a "," stand before their pair, never dropped.
    if (!p.meta.leading().empty() && !bracket_comments(p.meta.leading().span(), inner, true)) {
      inner.push_back(doc::text(arena_, " "));
    }
    Docs pair{expr(*p.lhs), doc::text(arena_, " =")};
    if (p.around_eq.empty()) {
      pair.push_back(assign_rhs(expr(*p.rhs)));
    } else {
      Docs in;
      const bool lc = inline_comments(p.around_eq.span(), in);
      in.push_back(lc ? doc::hard_line() : doc::text(arena_, " "));
      in.push_back(expr(*p.rhs));
      pair.push_back(indent(in));
    }
    inner.push_back(group(pair));
    if (inline_comments(p.meta.before_sep().span(), inner)) inner.push_back(doc::hard_line());
    const bool last = i + 1 == n;
    inner.push_back(doc::text(arena_, last ? ";" : ","));
    if (p.meta.trailing != nullptr) {
      inner.push_back(doc::text(arena_, " "));
      inner.push_back(comment_doc(*p.meta.trailing));
      if (!last) inner.push_back(doc::hard_line());
    } else if (!last) {
      inner.push_back(doc::line());
    }
  }
  if (n == 1 && !pair_comments) {
    docs.insert(docs.end(), inner.begin(), inner.end());
  } else {
    const Doc* in[] = {indent(inner)};
    docs.push_back(doc::group(arena_, in));
  }
  return concat(docs);
}

const Doc* Fmt::let_decl(const ast::item::LetDecl& let) const {
  Docs head{doc::text(arena_, "let " + spaced_name(let.name))};
  if (let.port_parens) {
    std::vector<ListItem> entries = tf_args(let.ports.span());
    head.push_back(delimited_dangling("(", entries, {}, ')', false));
  }
  head.push_back(doc::text(arena_, " ="));
  head.push_back(assign_rhs(expr(*let.expr)));
  const Doc* parts[] = {group(head), doc::text(arena_, ";")};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::defparam(const ast::item::Defparam& defparam) const {
  Docs pairs;
  for (const ast::item::DefparamPair& p : defparam.pairs) {
    const Doc* pair[] = {expr(*p.target), doc::text(arena_, " = "), expr(*p.value)};
    pairs.push_back(doc::concat(arena_, pair));
  }
  Docs docs{doc::text(arena_, "defparam ")};
  Docs joined = doc::join(pairs, doc::text(arena_, ", "));
  docs.insert(docs.end(), joined.begin(), joined.end());
  docs.push_back(doc::text(arena_, ";"));
  return concat(docs);
}

const Doc* Fmt::scope_body(std::span<const ast::Item> items, std::span<const ast::Comment> end_comments,
                           std::uint32_t depth) const {
  Docs body;
  Docs inner = item_seq(items, depth + 1);
  if (!inner.empty()) {
    body.push_back(doc::hard_line());
    body.insert(body.end(), inner.begin(), inner.end());
  }
  Docs end = dangling(items.empty() ? end_comments : comments_from(end_comments, items.back().range.end));
  body.insert(body.end(), end.begin(), end.end());
  return indent(body);
}

const Doc* Fmt::package(const ast::item::Package& package, std::uint32_t depth) const {
  const std::string head = fmt::format("{} {};", package.keyword, spaced_name(package.name));
  std::optional<std::string_view> label;
  if (package.end_label) label = *package.end_label;
  const Doc* parts[] = {doc::text(arena_, head),
                        scope_body(package.items.span(), package.end_comments.span(), depth),
                        doc::hard_line(), closing("endpackage", label)};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::generate(const ast::item::Generate& region, std::uint32_t depth) const {
  const Doc* parts[] = {doc::text(arena_, "generate"),
                        scope_body(region.items.span(), region.end_comments.span(), depth), doc::hard_line(),
                        doc::text(arena_, "endgenerate")};
  return doc::concat(arena_, parts);
}

}  // namespace vlog_formatter::format
