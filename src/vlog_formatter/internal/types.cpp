// Data types, enumerations, structures, declarator lists and typedefs.

#include <algorithm>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {

namespace {

// The comments the parser hung after an entry that stand inside it (after
// its name, a dimension or its "="), in text order; they are printed where
// they stood, and the rest stay the entry's own.
struct Inner {
  // Pointers into the parser's own comments, not copies. They must stay in ascending order of
  // start, because emit_until stops at the first one that reaches its limit.
  std::vector<const ast::Comment*> comments;
  // Index of the first comment not yet printed. It only moves forward, so a comment is printed
  // once, and callers compare it before and after emit_until to learn whether something was
  // printed.
  std::size_t next = 0;
  ast::List<ast::Comment> before_sep;      // the comments after the entry
  const ast::Comment* trailing = nullptr;  // after the entry, or nullptr

  // Splits the comments at range.end by where they start. With a range ending at 20, comments
  // starting at 12 and 25 part ways: the first goes to `comments`, the second stays in
  // `before_sep`.
  Inner(const ast::Meta& meta, ast::TextRange range) {
    ast::List<ast::Comment> all = meta.before_sep();
    std::uint32_t k = 0;
    while (k < all.size() && all[k].start < range.end) comments.push_back(&all[k++]);
    before_sep = ast::List<ast::Comment>(all.begin() + k, all.size() - k);
    trailing = meta.trailing;
    // The trailing comment may also stand inside the entry. It is then cleared here so that it is
    // not printed a second time after the entry, and the sort puts it in its place among the
    // others.
    if (trailing != nullptr && trailing->start < range.end) {
      comments.push_back(trailing);
      trailing = nullptr;
      std::sort(comments.begin(), comments.end(), [](auto* a, auto* b) { return a->start < b->start; });
    }
  }

  // Each waiting comment that starts before `limit`, after one space; a line comment ends its line.
  void emit_until(const Fmt& f, std::uint32_t limit, Docs& docs) {
    while (next < comments.size() && comments[next]->start < limit) {
      docs.push_back(f.text_doc(" "));
      docs.push_back(f.comment_doc(*comments[next]));
      if (is_line_comment(*comments[next++])) docs.push_back(doc::hard_line());
    }
  }
};

// The offset of the "=" between `from` and `to`, or `to` when there is none.
std::uint32_t equals_at(const Fmt& f, std::uint32_t from, std::uint32_t to) {
  std::size_t at = f.slice(from, to).find('=');
  // find counts from the start of the slice, so `from` is added back: with from = 40 and the slice
  // " = ", the match at 1 gives 41.
  return at == std::string_view::npos ? to : from + static_cast<std::uint32_t>(at);
}

// " =" and the value, with the comments written between them kept there.
void push_value(const Fmt& f, const ast::Expr& value, Inner& inner, Docs& docs) {
  docs.push_back(f.text_doc(" ="));
  const std::size_t first = inner.next;
  Docs between;
  // The + 1 makes the limit inclusive, so a comment starting at the very offset where the value's
  // range starts is still printed before the value.
  inner.emit_until(f, value.range.start + 1, between);
  if (inner.next == first) {
    const Doc* rhs[] = {f.assign_rhs(f.expr(value))};
    docs.push_back(doc::group(f.arena(), rhs));
    return;
  }
  // Only the last comment decides how the value follows, since emit_until has already broken the
  // line after an earlier line comment.
  const bool line = is_line_comment(*inner.comments[inner.next - 1]);
  // Drops the hard line that emit_until put after the line comment. The one inside the indent
  // below replaces it, so there is a single break and the value lands one level deeper.
  if (line) between.pop_back();
  docs.insert(docs.end(), between.begin(), between.end());
  if (line) {
    const Doc* rhs[] = {doc::hard_line(), f.expr(value)};
    docs.push_back(doc::indent(f.arena(), rhs));
  } else {
    // emit_until puts a space before a comment but none after it, so a block comment needs this
    // one to stand apart from the value.
    docs.push_back(f.text_doc(" "));
    docs.push_back(f.expr(value));
  }
}

}  // namespace

// Returns nullptr for an empty type, so callers must test the result before adding it and the
// space that follows it.
const Doc* Fmt::data_type(const ast::DataType& type) const {
  if (type.empty()) return nullptr;
  Docs docs;
  auto part = [&](const Doc* d) {
    if (!docs.empty()) docs.push_back(doc::text(arena_, " "));
    docs.push_back(d);
  };
  if (type.virtual_interface)
    part(doc::text(arena_, *type.virtual_interface ? "virtual interface" : "virtual"));
  if (!type.name.empty()) part(scoped_word(type.name));
  const auto* params = type.extra != nullptr ? std::get_if<ast::TypeParams>(type.extra) : nullptr;
  if (params != nullptr) part(doc::multi_line_text(arena_, params->params.text));
  if (type.signing) part(doc::text(arena_, *type.signing));
  // The dimensions are joined first and added as one part, which gives "logic [3:0][7:0]" with no
  // space between the brackets.
  if (!type.dims.empty()) {
    Docs dims;
    for (const ast::Dim& d : type.dims) dims.push_back(dim(d));
    part(concat(dims));
  }
  // `extra` holds one alternative at a time, so at most one of the parameters above, the enum body
  // and the struct body is printed.
  if (type.extra != nullptr) {
    if (const auto* e = std::get_if<ast::EnumType>(type.extra)) part(enum_type(*e));
    if (const auto* s = std::get_if<ast::StructType>(type.extra)) part(struct_type(*s));
  }
  return concat(docs);
}

const Doc* Fmt::enum_type(const ast::EnumType& type) const {
  Docs docs{doc::text(arena_, "enum")};
  if (type.base != nullptr) {
    // A base can be present and still empty. Adding the space only with a real document keeps
    // "enum {" from getting two spaces.
    if (const Doc* base = data_type(*type.base)) {
      docs.push_back(doc::text(arena_, " "));
      docs.push_back(base);
    }
  }
  docs.push_back(doc::text(arena_, " "));
  std::vector<ListItem> entries;
  entries.reserve(type.members.size());
  for (const ast::EnumMember& m : type.members) {
    Inner inner(m.meta, m.range);
    Docs member{word(m.name)};
    if (m.value != nullptr) {
      inner.emit_until(*this, equals_at(*this, m.name_range.end, m.value->range.start), member);
      if (inner.comments.empty()) {
        member.push_back(doc::text(arena_, " = "));
        member.push_back(expr(*m.value));
      } else {
        push_value(*this, *m.value, inner, member);
      }
    }
    inner.emit_until(*this, m.range.end, member);
    ListItem item = ListItem::from_meta(m.meta, concat(member));
    // The inner comments are already part of `member`, so the item gets only those outside the
    // range; otherwise they would be printed twice.
    item.before_sep = inner.before_sep;
    item.trailing = inner.trailing;
    item.comma = m.comma;
    entries.push_back(item);
  }
  entries = list_entries(std::move(entries), type.directives.span());
  docs.push_back(delimited_dangling("{", entries, type.end_comments.span(), '}', !type.directives.empty()));
  return concat(docs);
}

const Doc* Fmt::struct_type(const ast::StructType& type) const {
  std::string head(type.keyword);
  if (type.packed) head += " packed";
  if (type.signing) {
    head += ' ';
    head += *type.signing;
  }
  head += " {";
  Docs body;
  for (const ast::StructMember& m : type.members) {
    // The break comes before the member, so the first one also leaves the line of the "{". The
    // break before "}" stands outside the indent, which brings the brace back to the outer level.
    body.push_back(doc::hard_line());
    Docs lead = leading(m.meta);
    body.insert(body.end(), lead.begin(), lead.end());
    Docs member;
    if (const Doc* t = data_type(m.data_type)) {
      member.push_back(t);
      member.push_back(doc::text(arena_, " "));
    }
    member.push_back(declarators(m.declarators.span()));
    member.push_back(doc::text(arena_, ";"));
    body.push_back(concat(member));
    Docs after = trailing(m.meta);
    body.insert(body.end(), after.begin(), after.end());
  }
  Docs end = dangling(type.end_comments.span());
  body.insert(body.end(), end.begin(), end.end());
  const Doc* parts[] = {doc::text(arena_, head), indent(body), doc::hard_line(), doc::text(arena_, "}")};
  return doc::concat(arena_, parts);
}

namespace {

// One declarator's own document: name, unpacked dimensions, initialiser.
const Doc* declarator_doc(const Fmt& f, const ast::Declarator& d, Inner& inner) {
  // The search for "=" starts after the last dimension, so that one inside brackets, as in "a[N ==
  // 2] = 1", is not taken. Without an initialiser the limit is the end of the declarator, which
  // lets the remaining inner comments through.
  const std::uint32_t last_end = d.dims.empty() ? d.name_range.end : d.dims.back().range.end;
  const std::uint32_t eq = d.init != nullptr ? equals_at(f, last_end, d.init->range.start) : d.range.end;
  Docs docs{f.word(d.name)};
  inner.emit_until(f, d.dims.empty() ? eq : d.dims[0].range.start, docs);
  if (!d.dims.empty()) docs.push_back(f.text_doc(" "));
  for (std::uint32_t i = 0; i < d.dims.size(); ++i) {
    docs.push_back(f.dim(d.dims[i]));
    const std::size_t before = inner.next;
    inner.emit_until(f, i + 1 < d.dims.size() ? d.dims[i + 1].range.start : eq, docs);
    if (inner.next > before && i + 1 < d.dims.size() && !is_line_comment(*inner.comments[inner.next - 1])) {
      docs.push_back(f.text_doc(" "));
    }
  }
  if (d.init != nullptr) push_value(f, *d.init, inner, docs);
  inner.emit_until(f, d.range.end, docs);
  return f.concat(docs);
}

}  // namespace

const Doc* Fmt::declarators(std::span<const ast::Declarator> decls) const {
  if (decls.size() == 1) {
    const ast::Declarator& d = decls[0];
    Docs docs = leading_comments(d.meta.leading().span());
    Inner inner(d.meta, d.range);
    docs.push_back(declarator_doc(*this, d, inner));
    const bool lc = inline_comments(inner.before_sep.span(), docs);
    const ast::Comment* trail = inner.trailing;
    if (trail != nullptr) {
      docs.push_back(lc ? doc::hard_line() : doc::text(arena_, " "));
      docs.push_back(comment_doc(*trail));
    }
    // struct_type puts ";" directly after this document, so a line comment at the end must be
    // followed by a break or it would swallow the semicolon.
    if ((trail == nullptr && lc) || (trail != nullptr && is_line_comment(*trail)))
      docs.push_back(doc::hard_line());
    return concat(docs);
  }
  Docs list;
  for (std::size_t i = 0; i < decls.size(); ++i) {
    const ast::Declarator& d = decls[i];
    Docs lead = leading_comments(d.meta.leading().span());
    list.insert(list.end(), lead.begin(), lead.end());
    Inner inner(d.meta, d.range);
    list.push_back(declarator_doc(*this, d, inner));
    const bool lc = inline_comments(inner.before_sep.span(), list);
    // Breaks before the comma, which would otherwise become part of the line comment.
    if (lc) list.push_back(doc::hard_line());
    const bool last = i + 1 == decls.size();
    if (!last) list.push_back(doc::text(arena_, ","));
    const ast::Comment* trail = inner.trailing;
    if (trail != nullptr) {
      list.push_back(doc::text(arena_, " "));
      list.push_back(comment_doc(*trail));
      // Between declarators the break follows a trailing comment of either kind. After the last
      // one only a line comment needs it, to keep the caller's ";" out of the comment.
      if (!last || is_line_comment(*trail)) list.push_back(doc::hard_line());
    } else if (!last) {
      list.push_back(doc::line());
    }
  }
  const Doc* in[] = {indent(list)};
  return doc::group(arena_, in);
}

void Fmt::unpacked_dims(std::span<const ast::Dim> dims, Docs& docs) const {
  if (dims.empty()) return;
  docs.push_back(doc::text(arena_, " "));
  for (const ast::Dim& d : dims) docs.push_back(dim(d));
}

const Doc* Fmt::typedef_decl(const ast::Typedef& decl) const {
  Docs docs{doc::text(arena_, "typedef ")};
  // Set by the forward class case below, which prints just "typedef class C;" and leaves out
  // dimensions.
  bool forward = false;
  std::visit(support::overloaded{
                 [&](const ast::typedef_kind::Type& t) {
                   if (const Doc* d = data_type(t.type)) {
                     docs.push_back(d);
                     docs.push_back(doc::text(arena_, " "));
                   }
                 },
                 [&](const ast::typedef_kind::Enum& t) {
                   docs.push_back(enum_type(t.type));
                   docs.push_back(doc::text(arena_, " "));
                 },
                 [&](const ast::typedef_kind::Struct& t) {
                   docs.push_back(struct_type(t.type));
                   docs.push_back(doc::text(arena_, " "));
                 },
                 [&](const ast::typedef_kind::ForwardClass&) {
                   docs.push_back(doc::text(arena_, "class "));
                   forward = true;
                 },
             },
             decl.kind);
  docs.push_back(word(decl.name));
  if (!forward) unpacked_dims(decl.dims.span(), docs);
  docs.push_back(doc::text(arena_, ";"));
  return concat(docs);
}

}  // namespace vlog_formatter::format
