// Procedural code: statement sequences, how a statement hangs off its head,
// blocks, conditionals, case statements, loops, assignments and the event
// and delay controls.

#include <string>
#include <vector>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_formatter::format {

namespace {

// Whether the comments printed after a node by `Fmt::trailing` end with a
// line comment, so that whatever follows must start a new line.
bool ends_in_line_comment(const ast::Meta& meta) {
  if (meta.trailing != nullptr) return is_line_comment(*meta.trailing);
  ast::List<ast::Comment> before = meta.before_sep();
  return !before.empty() && is_line_comment(before[before.size() - 1]);
}

bool is_block(const ast::Stmt& s) { return ast::get_if<ast::stmt::Block>(s.kind) != nullptr; }

}  // namespace

Docs Fmt::stmt_seq(std::span<const ast::Stmt> stmts) const {
  Docs docs;
  for (std::size_t i = 0; i < stmts.size(); ++i) {
    if (i > 0) docs.push_back(stmts[i].meta.blank_before ? doc::blank_line() : doc::hard_line());
    docs.push_back(stmt(stmts[i]));
  }
  return docs;
}

const Doc* Fmt::stmt(const ast::Stmt& s) const {
  const Doc* d = stmt_kind(s);
  // A comment the parser hung as trailing may stand before the statement's
  // own ";" (inside its range), as the comments before the separator do.
  const ast::Comment* inner = s.meta.trailing;
  if (inner != nullptr && inner->start >= s.range.end) inner = nullptr;
  ast::List<ast::Comment> before = s.meta.before_sep();
  if ((before.empty() && inner == nullptr) || d->id() != doc::KindId::Concat) return with_meta(s.meta, d);
  ast::List<const Doc*> parts = d->children();
  const auto* end = parts.empty() ? nullptr : std::get_if<doc::kind::Text>(&parts[parts.size() - 1]->kind);
  if (end == nullptr || end->text != ";") return with_meta(s.meta, d);
  Docs docs = leading(s.meta);
  docs.insert(docs.end(), parts.begin(), parts.end() - 1);
  std::vector<ast::Comment> all(before.begin(), before.end());
  if (inner != nullptr) all.push_back(*inner);
  if (inline_comments(all, docs)) docs.push_back(doc::hard_line());
  docs.push_back(text_doc(";"));
  if (s.meta.trailing != nullptr && inner == nullptr) {
    docs.push_back(text_doc(" "));
    docs.push_back(comment_doc(*s.meta.trailing));
  }
  return concat(docs);
}

const Doc* Fmt::stmt_as_body(const Doc* head, const ast::Stmt& s) const {
  const auto* block = ast::get_if<ast::stmt::Block>(s.kind);
  const auto* timed = ast::get_if<ast::stmt::Timed>(s.kind);
  if (block != nullptr || (timed != nullptr && timed->stmt != nullptr)) {
    Docs docs{head, text_doc(" ")};
    Docs lead = leading(s.meta);
    docs.insert(docs.end(), lead.begin(), lead.end());
    docs.push_back(block != nullptr ? block_doc(*block)
                                    : stmt_as_body(timing_control(timed->control), *timed->stmt));
    Docs after = trailing(s.meta);
    docs.insert(docs.end(), after.begin(), after.end());
    return concat(docs);
  }
  const Doc* body[] = {doc::line(), stmt(s)};
  const Doc* parts[] = {head, doc::indent(arena_, body)};
  return doc::group(arena_, parts);
}

const Doc* Fmt::block_doc(const ast::stmt::Block& block) const {
  Docs docs{closing("begin", block.label)};
  docs.push_back(seq_body(block.stmts.span(), block.end_comments.span()));
  docs.push_back(doc::hard_line());
  docs.push_back(closing("end", block.end_label));
  return concat(docs);
}

const Doc* Fmt::seq_body(std::span<const ast::Stmt> stmts, std::span<const ast::Comment> end_comments) const {
  Docs body;
  if (!stmts.empty()) {
    body.push_back(doc::hard_line());
    Docs seq = stmt_seq(stmts);
    body.insert(body.end(), seq.begin(), seq.end());
  }
  Docs end = dangling(end_comments);
  body.insert(body.end(), end.begin(), end.end());
  return indent(body);
}

// A ladder is laid out by a loop, link after link on one level of the
// document: each chained if's leading comments come before it, and its
// trailing ones after everything it holds, the innermost link's first.
const Doc* Fmt::if_stmt(const ast::stmt::If& first) const {
  Docs docs;
  std::vector<const ast::Meta*> open;
  ast::for_each_if_link(
      first,
      [&](const ast::Stmt* link, const ast::stmt::If& s) {
        if (link != nullptr) {
          docs.push_back(text_doc(" "));
          Docs lead = leading(link->meta);
          docs.insert(docs.end(), lead.begin(), lead.end());
          open.push_back(&link->meta);
        }
        if_link(s, docs);
      },
      [&](const ast::Stmt& last) { docs.push_back(stmt_as_body(text_doc(""), last)); });
  for (auto meta = open.rbegin(); meta != open.rend(); ++meta) {
    Docs after = trailing(**meta);
    docs.insert(docs.end(), after.begin(), after.end());
  }
  return concat(docs);
}

void Fmt::if_link(const ast::stmt::If& s, Docs& docs) const {
  Docs head;
  if (s.qualifier) head.push_back(text_doc(std::string(*s.qualifier) + " "));
  head.push_back(text_doc("if "));
  head.push_back(parens(*s.cond));
  docs.push_back(stmt_as_body(concat(head), *s.then_stmt));
  if (s.else_stmt == nullptr) return;
  if (!s.else_comments.empty()) {
    docs.push_back(doc::hard_line());
    for (const ast::Comment& c : s.else_comments) {
      docs.push_back(comment_doc(c));
      docs.push_back(doc::hard_line());
    }
    docs.push_back(text_doc("else"));
  } else if (is_block(*s.then_stmt) && !ends_in_line_comment(s.then_stmt->meta)) {
    docs.push_back(text_doc(" else"));
  } else {
    // After a line comment that ends the `then` branch, `else` must start its own line.
    docs.push_back(doc::hard_line());
    docs.push_back(text_doc("else"));
  }
}

const Doc* Fmt::case_body(std::span<const ast::CaseItem> items,
                          std::span<const ast::Comment> end_comments) const {
  Docs inner;
  for (const ast::CaseItem& item : items) {
    inner.push_back(item.meta.blank_before ? doc::blank_line() : doc::hard_line());
    Docs lead = leading(item.meta);
    inner.insert(inner.end(), lead.begin(), lead.end());
    inner.push_back(case_item(item));
    Docs after = trailing(item.meta);
    inner.insert(inner.end(), after.begin(), after.end());
  }
  Docs end = dangling(end_comments);
  inner.insert(inner.end(), end.begin(), end.end());
  const Doc* parts[] = {indent(inner), doc::hard_line(), text_doc("endcase")};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::case_item(const ast::CaseItem& item) const {
  const Doc* labels = case_labels(item.labels.span(), item.colon);
  std::span<const ast::Comment> lead = item.body->meta.leading().span();
  if (!item.labels.empty() || !item.colon || lead.empty()) return stmt_as_body(labels, *item.body);
  // Comments written between `default` and its ":" reach the tree on the
  // body; they stay before the colon.
  constexpr std::uint32_t kDefault = 7;  // "default"
  std::uint32_t at = item.range.start + kDefault;
  std::size_t k = 0;
  while (at < text_.size()) {
    const char c = text_[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (k < lead.size() && lead[k].start == at) {
      at = lead[k++].end;
    } else {
      break;
    }
  }
  if (k == 0 || at >= text_.size() || text_[at] != ':') return stmt_as_body(labels, *item.body);
  Docs head{text_doc("default")};
  if (bracket_comments(lead.first(k), head, false)) {
    head.push_back(text_doc(":"));
  } else {
    head.push_back(text_doc(" :"));
  }
  ast::Stmt body = *item.body;
  body.meta.set_leading(
      ast::List<ast::Comment>(lead.data() + k, static_cast<std::uint32_t>(lead.size() - k)));
  return stmt_as_body(concat(head), body);
}

const Doc* Fmt::case_labels(std::span<const ast::ExprItem> labels, bool colon) const {
  if (labels.empty()) return text_doc(colon ? "default:" : "default");
  bool comments = false;
  for (const ast::ExprItem& l : labels) {
    comments =
        comments || !l.meta.leading().empty() || !l.meta.before_sep().empty() || l.meta.trailing != nullptr;
  }
  Docs docs;
  if (!comments) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (i > 0) docs.push_back(text_doc(", "));
      docs.push_back(expr(*labels[i].expr));
    }
    docs.push_back(text_doc(":"));
    return concat(docs);
  }
  const std::size_t n = labels.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ast::ExprItem& l = labels[i];
    const bool last = i + 1 == n;
    if (i > 0) docs.push_back(doc::hard_line());
    for (const ast::Comment& c : l.meta.leading()) {
      docs.push_back(comment_doc(c));
      docs.push_back(doc::hard_line());
    }
    docs.push_back(expr(*l.expr));
    const bool lc = inline_comments(l.meta.before_sep().span(), docs);
    if (lc) docs.push_back(doc::hard_line());
    if (!last) docs.push_back(text_doc(","));
    if (l.meta.trailing != nullptr) {
      docs.push_back(text_doc(" "));
      docs.push_back(comment_doc(*l.meta.trailing));
      if (last && is_line_comment(*l.meta.trailing)) docs.push_back(doc::hard_line());
    }
  }
  docs.push_back(text_doc(":"));
  return concat(docs);
}

const Doc* Fmt::timing_control(const ast::TimingControl& control) const {
  return std::visit(support::overloaded{
                        [&](const ast::timing::Delay& d) {
                          const Doc* parts[] = {text_doc("#"), expr(*d.value)};
                          return doc::concat(arena_, parts);
                        },
                        [&](const ast::timing::Event& e) { return sens_list(e.list); },
                    },
                    control);
}

const Doc* Fmt::sens_list(const ast::SensList& list) const {
  return std::visit(
      support::overloaded{
          [&](const ast::sens::Single& s) {
            const Doc* parts[] = {text_doc("@"), expr(*s.expr)};
            return doc::concat(arena_, parts);
          },
          [&](const ast::sens::Star& s) {
            if (s.open_comments.empty() && s.end_comments.empty()) return text_doc("@(*)");
            Docs inner;
            for (const ast::Comment& c : s.open_comments) {
              inner.push_back(comment_doc(c));
              inner.push_back(is_line_comment(c) ? doc::hard_line() : text_doc(" "));
            }
            if (s.open_comments.empty()) inner.push_back(text_doc(" "));
            inner.push_back(text_doc("*"));
            for (const ast::Comment& c : s.end_comments) {
              inner.push_back(text_doc(" "));
              inner.push_back(comment_doc(c));
              if (is_line_comment(c)) inner.push_back(doc::hard_line());
            }
            const Doc* parts[] = {text_doc("@("), indent(inner), text_doc(")")};
            return doc::concat(arena_, parts);
          },
          [&](const ast::sens::List& l) {
            Docs entries;
            for (const ast::SensItem& item : l.items) {
              if (item.separator)
                entries.push_back(text_doc(*item.separator == ast::SensSep::Comma ? ", " : " or "));
              for (const ast::Comment& c : item.meta.leading()) {
                entries.push_back(comment_doc(c));
                entries.push_back(is_line_comment(c) ? doc::hard_line() : text_doc(" "));
              }
              if (item.edge) entries.push_back(text_doc(std::string(*item.edge) + " "));
              entries.push_back(expr(*item.expr));
              if (inline_comments(item.meta.before_sep().span(), entries))
                entries.push_back(doc::hard_line());
            }
            const Doc* in[] = {doc::soft_line(), concat(entries)};
            const Doc* grouped[] = {doc::indent(arena_, in), doc::soft_line()};
            const Doc* parts[] = {text_doc("@("), doc::group(arena_, grouped), text_doc(")")};
            return doc::concat(arena_, parts);
          },
      },
      list);
}

const Doc* Fmt::simple_assign(const ast::SimpleAssign& a) const {
  const Doc* parts[] = {expr(*a.lhs), text_doc(" " + std::string(a.op) + " "), expr(*a.rhs)};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::for_step(const ast::ForStep& step) const {
  return std::visit(support::overloaded{
                        [&](const ast::for_step::Assign& a) { return simple_assign(a.assign); },
                        [&](const ast::for_step::Expr& e) { return expr(*e.expr); },
                    },
                    step);
}

const Doc* Fmt::for_head(const ast::stmt::For& s) const {
  Docs docs{text_doc("for (")};
  for (std::size_t i = 0; i < s.init.size(); ++i) {
    if (i > 0) docs.push_back(text_doc(", "));
    const ast::ForInit& init = s.init[i];
    if (init.data_type) {
      if (const Doc* t = data_type(*init.data_type)) {
        docs.push_back(t);
        docs.push_back(text_doc(" "));
      }
    }
    docs.push_back(simple_assign(init.assign));
  }
  docs.push_back(text_doc("; "));
  if (s.cond != nullptr) docs.push_back(expr(*s.cond));
  docs.push_back(text_doc("; "));
  for (std::size_t i = 0; i < s.step.size(); ++i) {
    if (i > 0) docs.push_back(text_doc(", "));
    docs.push_back(for_step(s.step[i]));
  }
  docs.push_back(text_doc(")"));
  return concat(docs);
}

const Doc* Fmt::assign_stmt(const ast::stmt::Assign& s) const {
  Docs docs{expr(*s.lhs)};
  const bool lc = inline_comments(s.before_op().span(), docs);
  if (lc) docs.push_back(doc::hard_line());
  docs.push_back(text_doc(lc ? std::string(s.op) : " " + std::string(s.op)));
  Docs right;
  if (s.timing != nullptr) {
    right.push_back(timing_control(*s.timing));
    right.push_back(text_doc(" "));
  }
  right.push_back(expr(*s.rhs));
  ast::List<ast::Comment> after = s.after_op();
  if (after.empty()) {
    docs.push_back(assign_rhs(concat(right)));
  } else {
    Docs in;
    const bool after_lc = inline_comments(after.span(), in);
    in.push_back(after_lc ? doc::hard_line() : text_doc(" "));
    in.push_back(concat(right));
    docs.push_back(indent(in));
  }
  const Doc* parts[] = {group(docs), text_doc(";")};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::do_while(const ast::stmt::DoWhile& s) const {
  Docs docs{text_doc("do")};
  const ast::Stmt& body = *s.body;
  if (const auto* block = ast::get_if<ast::stmt::Block>(body.kind)) {
    // Comments on the block itself stand around it, as they stood in the input.
    if (body.meta.attributes().empty()) {
      if (!bracket_comments(body.meta.leading().span(), docs, false)) docs.push_back(text_doc(" "));
    } else {
      docs.push_back(text_doc(" "));
      Docs lead = leading(body.meta);
      docs.insert(docs.end(), lead.begin(), lead.end());
    }
    docs.push_back(block_doc(*block));
    Docs after = trailing(body.meta);
    docs.insert(docs.end(), after.begin(), after.end());
    if (ends_in_line_comment(body.meta)) {
      docs.push_back(doc::hard_line());
      docs.push_back(text_doc("while "));
    } else {
      docs.push_back(text_doc(" while "));
    }
  } else {
    const Doc* in[] = {doc::line(), stmt(body)};
    const Doc* grouped[] = {doc::indent(arena_, in)};
    docs.push_back(doc::group(arena_, grouped));
    docs.push_back(doc::hard_line());
    docs.push_back(text_doc("while "));
  }
  docs.push_back(parens(*s.cond));
  docs.push_back(text_doc(";"));
  return concat(docs);
}

const Doc* Fmt::immediate_assertion(const ast::stmt::ImmediateAssertion& s) const {
  // The head shares the group of the action after it, so that a long head
  // breaks after itself before its own parentheses do.
  const Doc* head_parts[] = {text_doc(std::string(s.keyword) + " "), parens(*s.cond)};
  const Doc* head = doc::concat(arena_, head_parts);
  auto action = [&](const Doc* before, const ast::Stmt& a) {
    const Doc* in[] = {doc::line(), stmt(a)};
    const Doc* grouped[] = {before, doc::indent(arena_, in)};
    return doc::group(arena_, grouped);
  };
  if (s.pass == nullptr && s.fail == nullptr) {
    const Doc* parts[] = {head, text_doc(";")};
    return doc::concat(arena_, parts);
  }
  if (s.pass == nullptr) {
    const Doc* before[] = {head, text_doc(" else")};
    return action(doc::concat(arena_, before), *s.fail);
  }
  Docs docs{action(head, *s.pass)};
  if (s.fail != nullptr) {
    docs.push_back(doc::hard_line());
    docs.push_back(action(text_doc("else"), *s.fail));
  }
  return concat(docs);
}

const Doc* Fmt::stmt_kind(const ast::Stmt& s) const {
  auto ended = [&](const Doc* d) {
    const Doc* parts[] = {d, text_doc(";")};
    return doc::concat(arena_, parts);
  };
  auto headed = [&](std::string_view keyword, const ast::Expr& e) {
    const Doc* parts[] = {text_doc(keyword), parens(e)};
    return doc::concat(arena_, parts);
  };
  return ast::visit(
      support::overloaded{
          [&](const ast::stmt::Block& b) { return block_doc(b); },
          [&](const ast::stmt::Fork& f) {
            const Doc* parts[] = {closing("fork", f.label), seq_body(f.stmts.span(), f.end_comments.span()),
                                  doc::hard_line(), closing(f.join, f.end_label)};
            return doc::concat(arena_, parts);
          },
          [&](const ast::stmt::If& i) { return if_stmt(i); },
          [&](const ast::stmt::Case& c) {
            std::string head;
            if (c.qualifier) head = std::string(*c.qualifier) + " ";
            head += std::string(c.keyword) + " ";
            Docs docs{text_doc(head), parens(*c.subject)};
            if (c.inside) docs.push_back(text_doc(" inside"));
            docs.push_back(case_body(c.items.span(), c.end_comments.span()));
            return concat(docs);
          },
          [&](const ast::stmt::For& f) { return stmt_as_body(for_head(f), *f.body); },
          [&](const ast::stmt::While& w) { return stmt_as_body(headed("while ", *w.cond), *w.body); },
          [&](const ast::stmt::DoWhile& d) { return do_while(d); },
          [&](const ast::stmt::Repeat& r) { return stmt_as_body(headed("repeat ", *r.count), *r.body); },
          [&](const ast::stmt::Forever& f) { return stmt_as_body(text_doc("forever"), *f.body); },
          [&](const ast::stmt::Foreach& f) {
            const Doc* parts[] = {text_doc("foreach ("), expr(*f.array),
                                  text_doc("[" + join_names(f.vars.span()) + "])")};
            return stmt_as_body(doc::concat(arena_, parts), *f.body);
          },
          [&](const ast::stmt::RandCase& r) {
            const Doc* parts[] = {text_doc("randcase"), case_body(r.items.span(), r.end_comments.span())};
            return doc::concat(arena_, parts);
          },
          [&](const ast::stmt::WaitFork&) { return text_doc("wait fork;"); },
          [&](const ast::stmt::Import& i) { return text_doc("import " + join_paths(i.paths.span()) + ";"); },
          [&](const ast::stmt::Labeled& l) {
            const Doc* parts[] = {text_doc(spaced_name(l.label.text) + ": "),
                                  with_meta(l.stmt->meta, stmt_kind(*l.stmt))};
            return doc::concat(arena_, parts);
          },
          [&](const ast::stmt::Assign& a) { return assign_stmt(a); },
          [&](const ast::stmt::ProcContAssign& a) {
            Docs docs{text_doc(std::string(a.keyword) + " "), expr(*a.lhs)};
            if (a.rhs != nullptr) {
              docs.push_back(text_doc(" = "));
              docs.push_back(expr(*a.rhs));
            }
            docs.push_back(text_doc(";"));
            return concat(docs);
          },
          [&](const ast::stmt::Timed& t) {
            if (t.stmt == nullptr) return ended(timing_control(t.control));
            return stmt_as_body(timing_control(t.control), *t.stmt);
          },
          [&](const ast::stmt::Wait& w) {
            const Doc* head = headed("wait ", *w.cond);
            return w.stmt == nullptr ? ended(head) : stmt_as_body(head, *w.stmt);
          },
          [&](const ast::stmt::ExprStmt& e) { return ended(expr(*e.expr)); },
          [&](const ast::stmt::Trigger& t) {
            const Doc* parts[] = {text_doc("-> "), expr(*t.expr), text_doc(";")};
            return doc::concat(arena_, parts);
          },
          [&](const ast::stmt::DataDecl& d) { return ended(data_decl(d.decl)); },
          [&](const ast::stmt::ParamDecl& p) { return ended(param_decl(p.decl, nullptr)); },
          [&](const ast::stmt::PortDecl& p) { return ended(port_decl(p.decl)); },
          [&](const ast::stmt::Return& r) {
            if (r.value == nullptr) return text_doc("return;");
            const Doc* parts[] = {text_doc("return "), expr(*r.value), text_doc(";")};
            return doc::concat(arena_, parts);
          },
          [&](const ast::stmt::Break&) { return text_doc("break;"); },
          [&](const ast::stmt::Continue&) { return text_doc("continue;"); },
          [&](const ast::stmt::Disable& d) { return text_doc("disable " + spaced_name(d.target) + ";"); },
          [&](const ast::stmt::Directive& d) { return copied_text(d.text); },
          [&](const ast::stmt::MacroCall& m) { return macro_call(m.text, m.semicolon); },
          [&](const ast::stmt::ConcurrentAssertion& a) { return copied_text(a.text); },
          [&](const ast::stmt::ImmediateAssertion& a) { return immediate_assertion(a); },
          [&](const ast::stmt::Null&) { return text_doc(";"); },
          [&](const ast::stmt::Unparsed& u) { return copied_text(u.text); },
      },
      s.kind);
}

}  // namespace vlog_formatter::format
