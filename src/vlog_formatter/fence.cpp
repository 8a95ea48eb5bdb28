/*
 * Finds the byte ranges between "off" and "on" comments, which the formatter copies verbatim.
 * collect runs scan_scope over the whole file; that pairs the comments of one scope and then goes
 * through scan_nested into the scopes inside it, with all regions appended to one vector. collect
 * finally sorts them and drops overlaps, an order that region_at's binary search depends on.
 */
#include "vlog_formatter/fence.h"

#include <algorithm>

#include "support/overloaded.h"
#include "support/unicode.h"
#include "vlog_formatter/internal/fence_scan.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_formatter::fence {

namespace {

namespace ast = vlog_parser::ast;

// Bytes of the form 10xxxxxx continue a UTF-8 character, so an offset at one of them would split
// it. The offset must not exceed the text's size.
bool on_boundary(std::string_view text, std::uint32_t offset) {
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The pending state of one scope's scan.
struct ScopeScan {
  std::string_view text;
  std::vector<Region>& out;
  bool off = false;
  Region pending;

  void see(const ast::Comment& c) {
    std::optional<bool> f = fence_of(c.text);
    if (!f) return;
    // A second "off" while one is pending changes nothing, and neither does an "on" without an
    // "off".
    if (!*f && !off) {
      pending = {c.start, line_start(text, c.start), 0};
      off = true;
    } else if (*f && off) {
      // The "on" comment itself belongs to the copied stretch.
      pending.end = c.end;
      out.push_back(pending);
      off = false;
    }
  }
};

void scan_block(std::string_view text, const ast::GenBlock& block, std::vector<Region>& out) {
  if (block.has_begin) {
    scan_scope(text, block.items.span(), block.end_comments.span(), out);
  } else {
    // Without begin there is no scope to pair comments in, so a fence comment leading such an item
    // is not seen; only scopes nested in the item are scanned.
    for (const ast::Item& item : block.items) scan_nested(text, item, out);
  }
}

void scan_gen_if(std::string_view text, const ast::GenIf& gen_if, std::vector<Region>& out) {
  ast::for_each_branch(gen_if, [&](const ast::GenBlock& block) { scan_block(text, block, out); });
}

}  // namespace

std::optional<bool> fence_of(std::string_view comment) {
  if (comment.size() < 2 || comment.substr(0, 2) != "//") return std::nullopt;
  std::string_view rest = support::trim(comment.substr(2));
  if (rest == "tarvek: off" || rest == "verilog_format: off") return false;
  if (rest == "tarvek: on" || rest == "verilog_format: on") return true;
  return std::nullopt;
}

std::vector<Region> collect(std::string_view text, const ast::SourceFile& file) {
  std::vector<Region> found;
  scan_scope(text, file.items.span(), file.comments.span(), found);
  // A scope's own regions are appended before those of its nested scopes, so they can arrive out
  // of text order.
  std::stable_sort(found.begin(), found.end(),
                   [](const Region& a, const Region& b) { return a.anchor < b.anchor; });
  std::vector<Region> kept;
  for (const Region& r : found) {
    // A region that starts within one already kept is covered by it: after one ending at 90, an
    // anchor of 40 is dropped and an anchor of 90 is kept.
    if (kept.empty() || r.anchor >= kept.back().end) kept.push_back(r);
  }
  return kept;
}

void scan_scope(std::string_view text, std::span<const ast::Item> items,
                std::span<const ast::Comment> end_comments, std::vector<Region>& out) {
  ScopeScan scan{text, out, false, {}};
  for (const ast::Item& item : items) {
    for (const ast::Comment& c : item.meta.leading()) {
      if (c.start < item.range.start) scan.see(c);
    }
  }
  for (const ast::Comment& c : end_comments) scan.see(c);
  // An "off" never closed lasts to the end of its own scope, up to the last closing comment or,
  // without one, the last item, plus comments trailing on that line.
  if (scan.off) {
    std::uint32_t last = 0;
    if (!end_comments.empty()) {
      last = end_comments.back().end;
    } else if (!items.empty()) {
      last = items.back().range.end;
    }
    // The end never falls below the anchor, so the ends of the kept regions ascend as region_at
    // needs.
    scan.pending.end = std::max(with_trailing_comments(text, last), scan.pending.anchor);
    out.push_back(scan.pending);
  }
  for (const ast::Item& item : items) scan_nested(text, item, out);
}

void scan_nested(std::string_view text, const ast::Item& item, std::vector<Region>& out) {
  ast::visit(
      support::overloaded{
          [&](const ast::item::Module& m) { scan_scope(text, m.items.span(), m.end_comments.span(), out); },
          [&](const ast::item::Package& p) { scan_scope(text, p.items.span(), p.end_comments.span(), out); },
          [&](const ast::item::Generate& g) { scan_scope(text, g.items.span(), g.end_comments.span(), out); },
          [&](const ast::item::GenIf& g) { scan_gen_if(text, g.gen_if, out); },
          [&](const ast::item::GenFor& g) { scan_block(text, g.body, out); },
          [&](const ast::item::GenCase& g) {
            for (const ast::GenCaseItem& ci : g.items) scan_block(text, ci.body, out);
          },
          // Fence comments inside subroutines, classes and statements are not recognised.
          [](const auto&) {},
      },
      item.kind);
}

// Moves back over indentation only. In "a;\n  // tarvek: off" the comment at 5 gives 3, so its
// indentation is copied too; in "x; // tarvek: off" code stands before it and 3 stays 3.
std::uint32_t line_start(std::string_view text, std::uint32_t offset) {
  if (offset > text.size()) return offset;
  std::size_t nl = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  std::uint32_t candidate =
      (offset == 0 || nl == std::string_view::npos) ? 0 : static_cast<std::uint32_t>(nl + 1);
  if (offset == 0) return 0;
  for (std::size_t i = candidate; i < offset;) {
    support::DecodedChar d = support::decode_utf8(text, i);
    if (!support::is_unicode_whitespace(d.code_point)) return offset;
    i += d.length;
  }
  return candidate;
}

std::uint32_t with_trailing_comments(std::string_view text, std::uint32_t offset) {
  if (offset > text.size() || !on_boundary(text, offset)) return offset;
  std::size_t reached = offset;
  std::size_t at = offset;
  while (true) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::string_view rest = text.substr(at);
    if (rest.starts_with("//")) {
      std::size_t nl = text.find('\n', at);
      std::size_t end = nl == std::string_view::npos ? text.size() : nl;
      while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
      return static_cast<std::uint32_t>(end);
    }
    if (!rest.starts_with("/*")) break;
    std::size_t close = text.find("*/", at + 2);
    if (close == std::string_view::npos) break;
    at = close + 2;
    reached = at;
  }
  return static_cast<std::uint32_t>(reached);
}

const Region* region_at(std::span<const Region> regions, std::uint32_t offset) {
  // Finds the first region ending after `offset`. With anchor 5, start 3 and end 20, offsets 5 to
  // 19 match, while 4 does not, since the anchor counts and not the start.
  auto it =
      std::partition_point(regions.begin(), regions.end(), [&](const Region& r) { return r.end <= offset; });
  if (it == regions.end() || it->anchor > offset) return nullptr;
  return &*it;
}

}  // namespace vlog_formatter::fence
