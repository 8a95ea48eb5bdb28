// Semantic tokens, full, delta and range, and the memory of the answers sent,
// which lets a delta request be answered with one edit against what the
// client already holds.

#include "tarvek_server/features/semantic_tokens.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tarvek_server/session/handlers.h"

namespace tarvek_server::tokens {

namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;
using vlog_semantic::model::SymbolKind;

// Indexed by SymbolKind, in its declared order.
constexpr Type kTypeOfKind[vlog_semantic::model::kSymbolKindCount] = {
    Type::Class,       // module
    Type::Namespace,   // package
    Type::Variable,    // port
    Type::Variable,    // net
    Type::Variable,    // variable
    Type::Parameter,   // parameter
    Type::Variable,    // genvar
    Type::Type,        // type
    Type::EnumMember,  // enum variant
    Type::Function,    // function
    Type::Function,    // task
    Type::Parameter,   // argument
    Type::Variable,    // instance
    Type::Variable,    // block
    Type::Property,    // struct member
    Type::Class,       // class
};

// Byte ranges with ids (their index in the model's list), for finding the
// first range holding each of a rising series of offsets: the ranges sorted by
// start, with the largest end so far beside each, so that a lookup looks back
// only over ranges that can still hold the offset (names do not overlap, so
// that is almost always one). Built once per request; no scan per token.
class Holders {
 public:
  template <typename List>
  explicit Holders(const List& list) {
    for (std::uint32_t id = 0; id < list.size(); ++id) {
      const auto r = range_of(list[id]);
      if (r.start < r.end) ranges_.push_back({r.start, r.end, id});
    }
    std::sort(ranges_.begin(), ranges_.end(), [](const Entry& a, const Entry& b) {
      return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    max_end_.reserve(ranges_.size());
    std::uint32_t most = 0;
    for (const Entry& e : ranges_) max_end_.push_back(most = std::max(most, e.end));
  }

  // The smallest id whose range holds `offset` (start <= offset < end).
  // Offsets must not fall between calls.
  std::optional<std::uint32_t> first_holding(std::uint32_t offset) {
    while (next_ < ranges_.size() && ranges_[next_].start <= offset) ++next_;
    std::optional<std::uint32_t> best;
    for (std::size_t i = next_; i-- > 0 && max_end_[i] > offset;) {
      if (ranges_[i].end > offset && (!best || ranges_[i].id < *best)) best = ranges_[i].id;
    }
    return best;
  }

 private:
  struct Entry {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t id;
  };
  static vlog_parser::span::TextRange range_of(const vlog_semantic::model::Symbol& s) { return s.name_range; }
  static vlog_parser::span::TextRange range_of(const vlog_semantic::model::Reference& r) { return r.range; }

  std::vector<Entry> ranges_;
  std::vector<std::uint32_t> max_end_;
  std::size_t next_ = 0;
};

// UTF-16 units of text[from, to): one per character, two for a four-byte one.
std::uint32_t units(std::string_view text, std::uint32_t from, std::uint32_t to) {
  std::uint32_t n = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    n += static_cast<std::uint32_t>((b & 0xC0) != 0x80) + static_cast<std::uint32_t>(b >= 0xF0);
  }
  return n;
}

// Protocol positions of offsets that mostly rise, found by moving from the
// previous one instead of searching; the same answers as Positions::position
// for offsets on character boundaries. A text with a lone "\r" (a line end to
// the protocol, not to the LineIndex) is converted by Positions itself.
class Columns {
 public:
  explicit Columns(const state::Document& document)
      : text_(*document.text),
        starts_(document.line_index.line_starts()),
        positions_(document.positions()),
        exact_(document.protocol_lines.lone_cr()) {}

  // Whether the text has a "\r" that ends a line on its own.
  bool lone_cr() const { return exact_; }

  convert::Position at(std::uint32_t offset) {
    if (exact_) return positions_.position(offset);
    if (move_line(offset)) {
      at_ = starts_[line_];
      units_ = 0;
    }
    if (offset >= at_) {
      units_ += units(text_, at_, offset);
    } else {
      units_ -= units(text_, offset, at_);
    }
    at_ = offset;
    std::uint32_t character = units_;
    // The "\n" of a "\r\n" sits where its "\r" does.
    if (offset > 0 && offset < text_.size() && text_[offset] == '\n' && text_[offset - 1] == '\r')
      --character;
    return {static_cast<std::uint32_t>(line_), character};
  }

 private:
  bool move_line(std::uint32_t offset) {
    const std::size_t before = line_;
    while (line_ + 1 < starts_.size() && starts_[line_ + 1] <= offset) ++line_;
    while (line_ > 0 && starts_[line_] > offset) --line_;
    return line_ != before;
  }

  std::string_view text_;
  const std::vector<std::uint32_t>& starts_;
  convert::Positions positions_;
  bool exact_;
  std::size_t line_ = 0;
  std::uint32_t at_ = 0;
  std::uint32_t units_ = 0;
};

// Cuts classified ranges at line ends into Absolute tokens.
class Flattener {
 public:
  explicit Flattener(const state::Document& document) : text_(*document.text), columns_(document) {}

  void add(std::uint32_t start, std::uint32_t end, Type type, bool declaration) {
    if (end < start || end > text_.size() || !boundary(start) || !boundary(end)) return;
    const std::uint32_t modifiers = declaration ? kDeclaration : 0;
    std::uint32_t from = start;
    while (true) {
      const std::uint32_t to = line_end(from, end);
      piece(from, to, static_cast<std::uint32_t>(type), modifiers);
      if (to == end) return;
      from = to + 1;
    }
  }

  std::vector<Absolute> take() { return std::move(out_); }

 private:
  // The first line end in [from, end), else `end`. A piece ends at the "\n"
  // of a "\r\n", whose "\r" the positions do not count, and at a lone "\r",
  // which ends a line to the protocol.
  std::uint32_t line_end(std::uint32_t from, std::uint32_t end) const {
    if (!columns_.lone_cr()) {
      const void* feed = std::memchr(text_.data() + from, '\n', end - from);
      return feed == nullptr ? end
                             : static_cast<std::uint32_t>(static_cast<const char*>(feed) - text_.data());
    }
    for (std::uint32_t i = from; i < end; ++i) {
      if (text_[i] == '\n' || text_[i] == '\r') return i;
    }
    return end;
  }

  bool boundary(std::uint32_t offset) const {
    return offset == text_.size() || (static_cast<unsigned char>(text_[offset]) & 0xC0) != 0x80;
  }

  void piece(std::uint32_t from, std::uint32_t to, std::uint32_t type, std::uint32_t modifiers) {
    if (from >= to) return;
    const convert::Position a = columns_.at(from);
    const convert::Position b = columns_.at(to);
    if (a.character < b.character)
      out_.push_back({a.line, a.character, b.character - a.character, type, modifiers});
  }

  std::string_view text_;
  Columns columns_;
  std::vector<Absolute> out_;
};

struct Classified {
  Type type;
  bool declaration;
};

class Classifier {
 public:
  explicit Classifier(const analysis::Semantics& semantics)
      : semantics_(semantics), names_(semantics.symbols), uses_(semantics.references) {}

  // Token starts must rise between calls.
  std::optional<Classified> classify(const Token& t) {
    switch (t.kind) {
      case TokenKind::Ident:
        return t.is_macro() ? Classified{Type::Macro, false} : identifier(t.start);
      case TokenKind::SystemIdent:
        return Classified{Type::Function, false};
      case TokenKind::Keyword:
        return Classified{Type::Keyword, false};
      case TokenKind::Number:
        return Classified{Type::Number, false};
      case TokenKind::StringLit:
        return Classified{Type::String, false};
      case TokenKind::Directive:
        return Classified{Type::Macro, false};
      case TokenKind::Attribute:
        return Classified{Type::Decorator, false};
      default:
        return std::nullopt;
    }
  }

 private:
  Type type_of(std::uint32_t symbol) const {
    if (symbol >= semantics_.symbols.size()) return Type::Variable;
    const auto kind = static_cast<std::size_t>(semantics_.symbols[symbol].kind);
    return kind < std::size(kTypeOfKind) ? kTypeOfKind[kind] : Type::Variable;
  }

  Classified identifier(std::uint32_t offset) {
    if (const auto symbol = names_.first_holding(offset)) return {type_of(*symbol), true};
    const auto use = uses_.first_holding(offset);
    if (!use) return {Type::Variable, false};
    const auto* local =
        std::get_if<vlog_semantic::model::resolution::Local>(&semantics_.references[*use].resolution);
    if (local == nullptr) return {Type::Variable, false};
    return {type_of(vlog_semantic::model::index(local->symbol)), false};
  }

  const analysis::Semantics& semantics_;
  Holders names_;
  Holders uses_;
};

}  // namespace

// 1 MB of SystemVerilog, 143k tokens: about 7.5 ms (bench_editing, BM_SemanticTokensCompute1MB).
std::vector<Absolute> absolute(const state::Document& document) {
  Flattener flat(document);
  Classifier classifier(document.semantics);
  for (const Token& t : document.tokens) {
    for (const auto& c : t.leading()) flat.add(c.start, c.end, Type::Comment, false);
    if (const auto* c = t.trailing()) flat.add(c->start, c->end, Type::Comment, false);
    if (const auto kind = classifier.classify(t)) flat.add(t.start, t.end, kind->type, kind->declaration);
  }
  std::vector<Absolute> out = flat.take();
  const auto before = [](const Absolute& a, const Absolute& b) {
    return a.line != b.line ? a.line < b.line : a.start < b.start;
  };
  // Only trailing comments come out of order, and only a little.
  if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
  return out;
}

std::vector<server::SemanticToken> encode(std::span<const Absolute> tokens) {
  std::vector<server::SemanticToken> out;
  out.reserve(tokens.size());
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  for (const Absolute& t : tokens) {
    out.push_back(
        {t.line - line, t.line == line ? t.start - start : t.start, t.length, t.token_type, t.modifiers});
    line = t.line;
    start = t.start;
  }
  return out;
}

std::vector<server::SemanticToken> semantic_tokens(const state::Document& document) {
  return encode(absolute(document));
}

std::optional<Edit> edit_between(std::span<const server::SemanticToken> old,
                                 std::span<const server::SemanticToken> now) {
  const std::size_t shorter = std::min(old.size(), now.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old[prefix] == now[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (prefix + suffix < shorter && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
  if (prefix + suffix == old.size() && prefix + suffix == now.size()) return std::nullopt;
  return Edit{static_cast<std::uint32_t>(prefix), static_cast<std::uint32_t>(old.size() - prefix - suffix),
              now.subspan(prefix, now.size() - prefix - suffix)};
}

}  // namespace tarvek_server::tokens

namespace tarvek_server::server {

namespace {

json::Json numbers(std::span<const SemanticToken> data) {
  json::Json out = json::Json::array();
  auto& array = out.get_ref<json::Json::array_t&>();
  array.reserve(data.size() * 5);
  for (const SemanticToken& t : data) {
    for (std::uint32_t n : t) array.emplace_back(n);
  }
  return out;
}

}  // namespace

std::string Server::remember_tokens(std::string uri, std::vector<SemanticToken> data) {
  std::string id = std::to_string(++token_counter);
  tokens.insert_or_assign(std::move(uri), TokenAnswer{id, std::move(data)});
  return id;
}

Outcome handle_semantic_tokens_full(RequestContext cx, const params::SemanticTokensParams& p) {
  const state::Document* d = cx.workspace().document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  std::vector<SemanticToken> data = tokens::semantic_tokens(*d);
  json::Json encoded = numbers(data);
  std::string id = cx.remember_tokens(p.text_document.uri, std::move(data));
  return json::Json{{"resultId", std::move(id)}, {"data", std::move(encoded)}};
}

Outcome handle_semantic_tokens_delta(RequestContext cx, const params::SemanticTokensDeltaParams& p) {
  const state::Document* d = cx.workspace().document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  std::vector<SemanticToken> data = tokens::semantic_tokens(*d);
  const TokenAnswer* last = cx.last_tokens(p.text_document.uri);
  std::optional<json::Json> edits;
  if (last != nullptr && last->result_id == p.previous_result_id) {
    edits = json::Json::array();
    if (const auto edit = tokens::edit_between(last->data, data)) {
      edits->push_back({{"start", 5 * edit->start},
                        {"deleteCount", 5 * edit->delete_count},
                        {"data", numbers(edit->data)}});
    }
  }
  json::Json encoded = edits ? json::Json() : numbers(data);
  std::string id = cx.remember_tokens(p.text_document.uri, std::move(data));
  if (edits) return json::Json{{"resultId", std::move(id)}, {"edits", std::move(*edits)}};
  return json::Json{{"resultId", std::move(id)}, {"data", std::move(encoded)}};
}

Outcome handle_semantic_tokens_range(const state::Workspace& workspace,
                                     const params::SemanticTokensRangeParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Position from = p.range.start;
  const convert::Position to = p.range.end;
  const auto before = [](convert::Position a, convert::Position b) {
    return a.line != b.line ? a.line < b.line : a.character < b.character;
  };
  std::vector<tokens::Absolute> kept;
  if (before(from, to)) {
    for (const tokens::Absolute& t : tokens::absolute(*d)) {
      const bool starts_before_end = before({t.line, t.start}, to);
      const bool ends_after_start =
          from.line < t.line || (from.line == t.line && from.character < t.start + t.length);
      if (starts_before_end && ends_after_start) kept.push_back(t);
    }
  }
  return json::Json{{"data", numbers(tokens::encode(kept))}};
}

}  // namespace tarvek_server::server
