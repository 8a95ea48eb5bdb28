// Range formatting: the picks of a planner replayed on a fresh parse, and
// the layout of the scopes they split.

#include <algorithm>
#include <memory>

#include "vlog_formatter/format.h"
#include "vlog_formatter/printer.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::format {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What a split scope lays out between its head and its end.
struct ScopeParts {
  std::string_view keyword;
  std::string_view name;
  std::span<const ast::Item> items;
  std::span<const ast::Comment> end_comments;
  ast::OptionalText end_label;
  bool package = false;
};

std::optional<ScopeParts> scope_parts(const ast::Item& item) {
  if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
    return ScopeParts{m->keyword, m->name, m->items.span(), m->end_comments.span(), m->end_label, false};
  }
  if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
    return ScopeParts{p->keyword, p->name, p->items.span(), p->end_comments.span(), p->end_label, true};
  }
  return std::nullopt;
}

// The end keyword laid out: its label and the item's comments after it.
void push_end(const Fmt& fmt, Docs& docs, const ast::Item& item, const ScopeParts& parts) {
  std::string end = parts.package                  ? "endpackage"
                    : parts.keyword == "interface" ? "endinterface"
                                                   : "endmodule";
  if (parts.end_label) end += " : " + std::string(*parts.end_label);
  docs.push_back(fmt.text_doc(end));
  Docs after = fmt.trailing(item.meta);
  docs.insert(docs.end(), after.begin(), after.end());
}

}  // namespace

std::optional<Docs> Fmt::split_scope(const ast::Item& item, std::uint32_t depth) const {
  auto split = std::find_if(splits_.begin(), splits_.end(),
                            [&](const range::Split& s) { return s.item_start == item.range.start; });
  if (split == splits_.end()) return std::nullopt;
  std::optional<ScopeParts> parts = scope_parts(item);
  if (!parts) return std::nullopt;
  Docs docs;
  if (split->keep_head) {
    docs.push_back(doc::raw_view(arena_, slice(split->head_start, split->head_end)));
  } else if (parts->package) {
    docs = leading(item.meta);
    const Doc* head[] = {text_doc(std::string(parts->keyword) + " "), word(parts->name), text_doc(";")};
    docs.push_back(doc::concat(arena_, head));
  } else {
    const Doc* head = module_head(*ast::get_if<ast::item::Module>(item.kind), depth);
    if (head == nullptr) return std::nullopt;  // laid out whole
    docs = leading(item.meta);
    docs.push_back(head);
  }
  docs.push_back(scope_body(parts->items, parts->end_comments, depth));
  docs.push_back(doc::hard_line());
  if (split->keep_end) {
    docs.push_back(doc::raw_view(arena_, slice(split->end_start, split->end_end)));
  } else {
    push_end(*this, docs, item, *parts);
  }
  // As for a whole item: comments the layout cannot put back in place leave it laid out whole.
  if (!parts->package && !keeps_comment_order(item, docs)) return std::nullopt;
  return docs;
}

support::Result<std::string, vlog_parser::Error> format_selected(std::string_view text,
                                                                 const Options& options,
                                                                 std::span<const range::Pick> picks) {
  auto source = std::make_shared<const std::string>(text);
  auto parsed = vlog_parser::parse_source(source);
  if (!parsed.ok()) return support::fail(std::move(parsed).error());
  const ast::SourceFile& file = parsed.value();
  std::vector<fence::Region> fences = fence::collect(*source, file);
  range::Planner planner(vlog_parser::line_index::LineIndex(*source), fences, *source,
                         range::Replay{std::vector<range::Pick>(picks.begin(), picks.end())});
  (void)planner.scope(file.items.span(), file.comments.span());
  // Format-off regions inside a construct the picks lay out whole (a
  // generate block, say) are honoured as whole-file formatting honours them.
  std::vector<fence::Region> regions = planner.keep();
  regions.insert(regions.end(), fences.begin(), fences.end());
  doc::Arena arena;
  Fmt fmt(*source, range::normalize(std::move(regions)), options, arena, planner.splits());
  std::string printed = render(fmt, file, options.width, options.indent);
  if (text.starts_with(kByteOrderMark)) printed.insert(0, kByteOrderMark);
  return printed;
}

}  // namespace vlog_formatter::format
