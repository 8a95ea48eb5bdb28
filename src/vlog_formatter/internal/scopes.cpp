// Items that open a scope of their own or carry a structured list: generate
// conditionals, loops and cases with their blocks, functions and tasks,
// classes, modports and clocking blocks.

#include <string>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_formatter::format {

namespace {

void append(Docs& to, const Docs& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

// Appends the block to `head` and tells whether it was written with `begin`, which decides where a
// following `else` goes. Without `begin` the whole of `head` is replaced by one group, so callers
// should pass only what belongs on the block's own line, not the text of earlier branches.
bool Fmt::gen_block(Docs& head, const ast::GenBlock& block, std::uint32_t depth) const {
  if (!block.has_begin) {
    // The head shares the group: a long head then breaks after itself
    // before its own brackets do.
    Docs one;
    if (!block.items.empty()) one = item_docs(block.items[0], nullptr, depth + 1);
    const Doc* in[] = {doc::line(), concat(one)};
    // When the group fits, the line is a space and the item follows its head, as in "if (a) assign
    // x = y;". Otherwise the item moves to the next line, one level deeper.
    const Doc* grouped[] = {concat(head), doc::indent(arena_, in)};
    head.assign(1, doc::group(arena_, grouped));
    return false;
  }
  head.push_back(text_doc(" "));
  head.push_back(closing("begin", block.label));
  head.push_back(scope_body(block.items.span(), block.end_comments.span(), depth));
  head.push_back(doc::hard_line());
  head.push_back(closing("end", block.end_label));
  return true;
}

// Places `else` in one of three ways: under its own comments, after the `end` of the previous
// branch on the same line, or on a new line when that branch was a bare item.
void Fmt::else_keyword(Docs& docs, const ast::Meta& meta, bool after_begin) const {
  // Comments written before `else` stand on their own lines after the branch.
  Docs lead = leading(meta);
  if (!lead.empty()) {
    docs.push_back(doc::hard_line());
    append(docs, lead);
    docs.push_back(text_doc("else"));
  } else if (after_begin) {
    docs.push_back(text_doc(" else"));
  } else {
    docs.push_back(doc::hard_line());
    docs.push_back(text_doc("else"));
  }
}

const Doc* Fmt::gen_if(const ast::GenIf& gen_if, std::uint32_t depth) const {
  // Each branch is built apart from what came before it, so that its head
  // and a bare item can share one group.
  Docs docs;
  // Whether the previous branch closed with `end`. It is read before each `else` and then
  // overwritten by the branch that follows.
  bool begun = false;
  // The chain is walked flat, so every `else if` keeps the depth of the first `if` instead of
  // nesting one level further. After "if (a) begin ... end" comes " else if (b)" on the same line;
  // if that branch is a bare item, the next `else` starts a new line.
  ast::for_each_gen_if_link(
      gen_if,
      [&](const ast::gen_else::If* via, const ast::GenIf& g) {
        // `via` is null only for the first `if`, which has no `else` before it.
        if (via != nullptr) else_keyword(docs, via->meta, begun);
        Docs branch{text_doc(via != nullptr ? " if " : "if "), parens(*g.cond)};
        begun = gen_block(branch, g.then_block, depth);
        append(docs, branch);
      },
      [&](const ast::gen_else::Block& last) {
        else_keyword(docs, last.meta, begun);
        Docs branch;
        // The result is dropped because nothing can follow the last `else`.
        gen_block(branch, last.block, depth);
        append(docs, branch);
      });
  return concat(docs);
}

const Doc* Fmt::gen_for(const ast::item::GenFor& loop, std::uint32_t depth) const {
  Docs docs{text_doc(loop.genvar ? "for (genvar " : "for ("),
            simple_assign(loop.init),
            text_doc("; "),
            expr(*loop.cond),
            text_doc("; "),
            for_step(loop.step),
            text_doc(")")};
  // Everything built so far is the loop's head, so a bare body may take all of it into one group.
  gen_block(docs, loop.body, depth);
  return concat(docs);
}

const Doc* Fmt::gen_case(const ast::item::GenCase& gen_case, std::uint32_t depth) const {
  Docs inner;
  for (const ast::GenCaseItem& item : gen_case.items) {
    inner.push_back(item.meta.blank_before ? doc::blank_line() : doc::hard_line());
    append(inner, leading(item.meta));
    // A list of its own for the labels and body: a bare item then shares a group with its labels
    // only, not with the comments and case items already in `inner`.
    Docs one{case_labels(item.labels.span(), item.colon)};
    gen_block(one, item.body, depth + 1);
    append(inner, one);
    append(inner, trailing(item.meta));
  }
  append(inner, dangling(gen_case.end_comments.span()));
  // The last break stands outside the indentation, which puts `endcase` back at the level of
  // `case`.
  const Doc* parts[] = {text_doc("case "), parens(*gen_case.selector), indent(inner), doc::hard_line(),
                        text_doc("endcase")};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::subroutine(const ast::item::Subroutine& sub, bool function) const {
  Docs head;
  if (sub.dpi != nullptr) head.push_back(text_doc(dpi_import_prefix(*sub.dpi)));
  qualifiers(head, sub.qualifiers, sub.qualifier_directives.span());
  head.push_back(text_doc(function ? "function " : "task "));
  for (std::string_view l : sub.lifetime) head.push_back(text_doc(std::string(l) + " "));
  if (function && sub.return_type != nullptr) {
    // A type can be present and still have no layout; the space is added only with the type, so
    // the name is never preceded by two.
    if (const Doc* t = data_type(*sub.return_type)) {
      head.push_back(t);
      head.push_back(text_doc(" "));
    }
  }
  // A scope marks a body defined outside its class, as in "function int C::get;".
  if (sub.scope) {
    head.push_back(scoped_word(*sub.scope));
    head.push_back(text_doc("::"));
  }
  head.push_back(word(sub.name));
  // Parentheses follow the source: an empty pair is kept, and none is added where none was
  // written.
  if (sub.port_parens) head.push_back(delimited_dangling("(", tf_args(sub.ports.span()), {}, ')', false));
  head.push_back(text_doc(";"));
  // A prototype ends at its ";", with neither a body nor an end keyword.
  if (sub.prototype) return concat(head);
  const Doc* parts[] = {concat(head), seq_body(sub.body.span(), sub.end_comments.span()), doc::hard_line(),
                        closing(function ? "endfunction" : "endtask", sub.end_label),
                        text_doc(sub.semicolon ? ";" : "")};
  return doc::concat(arena_, parts);
}

// Stops at the ";" because a class selected in part uses this header alone, with its body and end
// laid out or copied separately.
const Doc* Fmt::class_head(const ast::item::Class& c) const {
  Docs docs;
  qualifiers(docs, c.qualifiers, c.qualifier_directives.span());
  std::string head = "class ";
  if (c.lifetime) head += std::string(*c.lifetime) + " ";
  docs.push_back(text_doc(head));
  docs.push_back(word(c.name));
  // `at` is true when the comments already leave the next text in place, so that it needs no space
  // before it.
  bool at = bracket_comments(c.before_params.span(), docs, false);
  if (c.params) param_port_list(*c.params, c.param_directives.span(), c.param_comments.span(), at, docs);
  if (const ast::ClassExtends* ext = c.extends) {
    // The parser keeps comments written before `extends` with those before the base's "#(".
    std::span<const ast::Comment> comments = ext->before_params.span();
    // Counts the comments that start before `extends`, relying on their source order. The first
    // `split` go before the keyword and the rest after the base name.
    std::size_t split = 0;
    while (split < comments.size() && comments[split].start < ext->range.start) ++split;
    if (bracket_comments(comments.first(split), docs, false)) {
      docs.push_back(text_doc("extends "));
    } else {
      docs.push_back(text_doc(" extends "));
    }
    docs.push_back(scoped_word(ext->base));
    at = bracket_comments(comments.subspan(split), docs, false);
    if (ext->params) {
      std::vector<ListItem> entries;
      for (const ast::Connection& conn : *ext->params) {
        ListItem e = ListItem::from_meta(conn.meta, connection_aligned(conn, nullptr));
        e.comma = conn.comma;
        entries.push_back(std::move(e));
      }
      entries = list_entries(std::move(entries), ext->param_directives.span());
      docs.push_back(text_doc(at ? "#" : " #"));
      // A directive in the list ends its line, so the list is broken one entry per line.
      docs.push_back(delimited_dangling("(", entries, {}, ')', !ext->param_directives.empty()));
    }
  }
  for (std::size_t i = 0; i < c.implements.size(); ++i) {
    docs.push_back(text_doc(i == 0 ? " implements " : ", "));
    docs.push_back(scoped_word(c.implements[i].text));
  }
  docs.push_back(text_doc(";"));
  return concat(docs);
}

const Doc* Fmt::class_decl(const ast::item::Class& c, std::uint32_t depth) const {
  // The class's end label is a node rather than plain text, so its text is taken out for
  // `closing`.
  std::optional<std::string_view> label;
  if (c.end_label) label = c.end_label->text;
  const Doc* parts[] = {class_head(c), scope_body(c.items.span(), c.end_comments.span(), depth),
                        doc::hard_line(), closing("endclass", label)};
  return doc::concat(arena_, parts);
}

const Doc* Fmt::modport(std::span<const ast::ModportDecl> decls) const {
  Docs docs{text_doc("modport")};
  // True when the previous declaration ended with a comment and a line break; the next name then
  // starts the line without a space.
  bool after_break = false;
  const std::size_t n = decls.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ast::ModportDecl& d = decls[i];
    const bool last = i + 1 == n;
    if (!after_break) docs.push_back(text_doc(" "));
    append(docs, leading(d.meta));
    docs.push_back(text_doc(std::string(d.name) + " "));
    std::vector<ListItem> ports;
    for (const ast::ModportPort& p : d.ports) {
      ListItem e =
          ListItem::from_meta(p.meta, text_doc(std::string(p.direction) + " " + join_names(p.names.span())));
      e.comma = p.comma;
      ports.push_back(std::move(e));
    }
    docs.push_back(delimited_dangling("(", ports, d.end_comments.span(), ')', false));
    // The break keeps the "," or ";" that comes next from ending up inside a line comment.
    if (inline_comments(d.meta.before_sep().span(), docs)) docs.push_back(doc::hard_line());
    // Goes before the trailing comment, so in "a (input x), // note" the comma stays code.
    if (!last) docs.push_back(text_doc(","));
    after_break = false;
    if (d.meta.trailing != nullptr) {
      docs.push_back(text_doc(" "));
      docs.push_back(comment_doc(*d.meta.trailing));
      // A line comment on the last declaration must not swallow the ";".
      if (!last || is_line_comment(*d.meta.trailing)) docs.push_back(doc::hard_line());
      after_break = true;
    }
  }
  docs.push_back(text_doc(";"));
  return concat(docs);
}

const Doc* Fmt::clocking(const ast::item::Clocking& c) const {
  std::string head = c.is_default ? "default clocking" : "clocking";
  if (c.name) head += " " + spaced_name(*c.name);
  // Without an event there is no block to lay out: "default clocking cb;" only names one declared
  // elsewhere.
  if (c.event == nullptr) return text_doc(head + ";");
  // The name may already bring its own space, as an escaped identifier must end with white space.
  if (head.back() != ' ') head += ' ';
  Docs docs{text_doc(head), sens_list(*c.event), text_doc(";")};
  Docs inner;
  for (const ast::ClockingItem& item : c.items) {
    inner.push_back(item.meta.blank_before ? doc::blank_line() : doc::hard_line());
    append(inner, leading(item.meta));
    // Both kinds become one plain string without a ";", which is added once below. A signal item
    // gives "input #1 a"; a default item gives "default input #1 output #2", input first whatever
    // is set.
    std::string line = std::visit(support::overloaded{
                                      [](const ast::clocking_item::Signals& s) {
                                        std::string out(s.direction);
                                        if (s.skew) out += " " + std::string(*s.skew);
                                        return out + " " + join_names(s.names.span());
                                      },
                                      [](const ast::clocking_item::Default& d) {
                                        std::string out = "default";
                                        if (d.input) out += " input " + std::string(*d.input);
                                        if (d.output) out += " output " + std::string(*d.output);
                                        return out;
                                      },
                                  },
                                  item.kind);
    inner.push_back(text_doc(line + ";"));
    append(inner, trailing(item.meta));
  }
  append(inner, dangling(c.end_comments.span()));
  docs.push_back(indent(inner));
  // Without a body the declaration ends at its ";", and no `endclocking` may be written.
  if (c.has_body) {
    docs.push_back(doc::hard_line());
    docs.push_back(closing("endclocking", c.end_label));
  }
  return concat(docs);
}

}  // namespace vlog_formatter::format
