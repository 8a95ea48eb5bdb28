// Reading one design item: its comments and attributes, the choice of its
// reader, the re-reading of an item split by conditional-compilation
// branches, and recovery of failed items in tolerant mode.

#include <fmt/format.h>

#include <optional>

#include "vlog_parser/parser/internal/item_readers.h"

namespace vlog_parser::parser {

namespace {

bool opens_region(const Token& t) {
  std::string_view w = directive_word(t);
  return w == "ifdef" || w == "ifndef";
}
bool is_endif(const Token& t) { return directive_word(t) == "endif"; }
bool is_else_branch(const Token& t) {
  std::string_view w = directive_word(t);
  return w == "else" || w == "elsif";
}

// +1 for an opening bracket ("'{" included), -1 for a closing one, else 0.
int bracket_step(const Token& t) {
  if (t.kind != TokenKind::Symbol) return 0;
  if (t.text == "(" || t.text == "[" || t.text == "{" || t.text == "'{") return 1;
  if (t.text == ")" || t.text == "]" || t.text == "}") return -1;
  return 0;
}

// The item failed at the cursor: it may be one split by conditional branches
// when it failed at a branch directive inside an open bracket, within a region
// that was open when the item began, and opened no region of its own.
bool may_rescan(const Parser& p, std::size_t p1, std::uint32_t c0) {
  if (c0 == 0 || !(is_else_branch(p.cur()) || is_endif(p.cur()))) return false;
  std::size_t opened = 0;
  std::size_t ended = 0;
  std::int64_t brackets = 0;
  for (std::size_t i = p1; i < p.pos(); ++i) {
    const Token& t = p.token_at(i);
    if (opens_region(t)) ++opened;
    if (is_endif(t)) ++ended;
    brackets += bracket_step(t);
  }
  return opened == ended && brackets > 0;
}

struct RescanEnd {
  std::size_t semicolon;     // index of the ";" that ends the item
  std::uint32_t cond_depth;  // regions still open after it
};

// Index of the first token after the `endif` that closes the region whose
// `else`/`elsif` is at `j`; nullopt at the end of the text.
std::optional<std::size_t> after_region(const Parser& p, std::size_t j) {
  std::uint32_t inner = 0;
  for (++j;; ++j) {
    const Token& t = p.token_at(j);
    if (t.kind == TokenKind::Eof) return std::nullopt;
    if (opens_region(t)) ++inner;
    if (is_endif(t)) {
      if (inner == 0) return j + 1;
      --inner;
    }
  }
}

// Finds where an item split by conditional branches ends: the first ";"
// outside brackets and nested regions after the regions it straddles closed.
std::optional<RescanEnd> find_rescan_end(const Parser& p, std::size_t p1, std::uint32_t c0) {
  std::uint32_t nest = 0;
  std::int64_t depth = 0;
  bool closed = false;
  std::uint32_t c = c0;
  std::size_t j = p1;
  while (true) {
    const Token& t = p.token_at(j);
    if (t.kind == TokenKind::Eof) return std::nullopt;
    if (opens_region(t)) {
      ++nest;
    } else if (is_endif(t)) {
      if (nest > 0) {
        --nest;
      } else {
        if (c == 0) return std::nullopt;
        --c;
        closed = true;
      }
    } else if (is_else_branch(t) && nest == 0) {
      // The other branch stays part of the item's text unread.
      if (c == 0) return std::nullopt;
      auto next = after_region(p, j);
      if (!next) return std::nullopt;
      --c;
      closed = true;
      j = *next;
      continue;
    } else if (int step = bracket_step(t); step != 0) {
      depth += step;
      if (depth < 0) return std::nullopt;
    } else if (Parser::is_sym(t, ";") && depth == 0 && nest == 0 && closed) {
      return RescanEnd{j, c};
    }
    ++j;
  }
}

// The item that began at `p1` and failed at the cursor, re-read as verbatim
// text through its ";" when it is split by conditional branches.
std::optional<ast::RawText> rescan(Parser& p, std::size_t p1, std::uint32_t c0, std::size_t d0) {
  if (!may_rescan(p, p1, c0)) return std::nullopt;
  auto end = find_rescan_end(p, p1, c0);
  if (!end) return std::nullopt;
  p.diagnostics().resize(d0);
  p.rewind(p1, true);
  std::uint32_t start = p.cur().start;
  std::uint32_t column = p.column_of(p.cur());
  while (p.pos() <= end->semicolon && !p.at_eof()) p.bump();
  p.cond_depth() = end->cond_depth;
  return p.verbatim_since(start, column);
}

ast::ItemKind parse_directive_item(Parser& p) {
  p.follow_region(p.cur());
  return ast::item::Directive{p.take_raw_text()};
}

// `$fatal`, `$error`, `$warning` or `$info` called as an item.
ast::ItemKind parse_elab_task(Parser& p) {
  std::string_view name = p.cur().text;
  if (name != "$fatal" && name != "$error" && name != "$warning" && name != "$info") p.fail("expected item");
  const Expr* call = p.parse_implication();
  p.expect_sym(";");
  return ast::item::ElabTask{call};
}

ast::ItemKind parse_item_kind(Parser& p) {
  if (p.at_macro_item()) return parse_macro_item(p);
  switch (p.cur().kind) {
    case TokenKind::Ident:
      return parse_ident_item(p);
    case TokenKind::SystemIdent:
      return parse_elab_task(p);
    case TokenKind::Keyword:
      return parse_keyword_item(p);
    case TokenKind::Directive:
      return parse_directive_item(p);
    default:
      p.fail("expected item");
  }
}

// Reads the item at the cursor into `item`. `taken` receives the comments
// taken for it, so that a caller recovering from its failure can hand them on.
// A failed item that is not re-read as verbatim text leaves its error in
// `failed` instead of being thrown on: every rethrow unwound the stack once
// more (exception handling was 23% of the instructions of parse_corpus on the
// corpus). The item is filled in place: copies of the large kind variant
// showed in the profile.
void read_item(Parser& p, std::uint32_t s0, List<Comment>& taken, std::optional<ParseError>& failed,
               ast::Item& item) {
  item.meta = p.take_meta();
  taken = item.meta.leading();
  if (p.cur().kind == TokenKind::Attribute) {
    read_attributes(p, item.meta);
    taken = item.meta.leading();
  }
  // A keyword that starts no item (a stray `end` or `else`) fails without a
  // throw: a long run of them after a nesting failure would otherwise throw
  // once each. Nothing was read, so there is nothing to re-read as verbatim.
  if (p.cur().kind == TokenKind::Keyword && !p.at_macro_item() && !starts_keyword_item(p.cur())) {
    failed = unsupported_keyword_error(p);
    return;
  }
  std::size_t p1 = p.pos();
  std::uint32_t c0 = p.cond_depth();
  std::size_t d0 = p.diagnostics().size();
  try {
    item.kind = parse_item_kind(p);
  } catch (Parser::Failure& failure) {
    std::optional<ast::RawText> verbatim = rescan(p, p1, c0, d0);
    if (!verbatim) {
      failed = std::move(failure.error);
      return;
    }
    item.kind = ast::item::Verbatim{*verbatim};
  }
  item.range = p.range_from(s0);
  if (!item.meta.trailing) item.meta.trailing = p.take_trailing();
}

}  // namespace

// Attributes before the item, with the comments between and after them.
void read_attributes(Parser& p, Meta& meta) {
  ast::ListBuilder<ast::RawText> attributes(p.arena());
  ast::ListBuilder<Comment> comments(p.arena());
  comments.append(meta.leading());
  while (p.cur().kind == TokenKind::Attribute) {
    std::size_t mark = p.mark();
    attributes.push_back(p.take_raw_text());
    // The attribute's own trailing comment and those before the next token.
    comments.append(p.take_around(mark));
  }
  meta.set_attributes(p.arena(), attributes.finish());
  meta.set_leading(comments.finish());
}

ast::Item Parser::item_or_recover() {
  std::size_t p0 = pos_;
  std::uint32_t s0 = cur().start;
  List<Comment> taken;
  std::optional<ParseError> failed;
  ast::Item item{Meta{}, ast::item::Unparsed{}, {}};
  // Items past the depth limit fail without a throw: a long run of them (a
  // hundred thousand unclosed class heads) would otherwise throw once each,
  // and a throw from deep in the stack is costly under the address sanitizer.
  if (depth_ >= kDepthLimit) {
    failed = too_deep_error();
  } else {
    try {
      DepthGuard guard(*this);
      read_item(*this, s0, taken, failed, item);
      if (!failed) return item;
    } catch (Failure& failure) {
      failed = std::move(failure.error);
    }
  }
  if (!tolerant_) throw Failure{std::move(*failed)};
  ast::RawText raw = recover(p0, s0, *failed);
  // Comments before the item's first token are not part of the skipped
  // text; the next node takes them. Those after it lie inside the text.
  std::size_t before = 0;
  while (before < taken.size() && taken[static_cast<std::uint32_t>(before)].end <= s0) ++before;
  unclaim(taken.span().first(before));
  item = {Meta{}, ast::item::Unparsed{raw}, raw.range};
  return item;
}

// ---- Moving back ----------------------------------------------------------------------------

const Token& Parser::token_at(std::size_t index) const {
  std::size_t last = tokens_->size() - 1;
  return (*tokens_)[index < last ? index : last];
}

void Parser::rewind(std::size_t pos, bool leading_taken) {
  const Token& t = token_at(pos);
  auto from_here = [&](const Comment& c) {
    if (c.start >= t.start) return true;
    if (leading_taken) return false;
    return std::any_of(t.leading().begin(), t.leading().end(),
                       [&](const Comment& l) { return l.start == c.start; });
  };
  // Consuming those tokens again puts their comments back.
  std::erase_if(pending_, from_here);
  std::erase_if(trailing_, from_here);
  pos_ = std::min(pos, tokens_->size() - 1);
  cur_leading_taken_ = leading_taken;
  cur_trailing_taken_ = false;
}

void Parser::unclaim(std::span<const Comment> comments) {
  // In front of everything pending, so that they stay in source order.
  trailing_.insert(trailing_.begin(), comments.begin(), comments.end());
}

}  // namespace vlog_parser::parser
