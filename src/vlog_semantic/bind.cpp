// Declarations, scopes and the recorders of uses.

#include "vlog_semantic/bind.h"

#include <string>

#include "vlog_parser/lexer/token.h"

namespace vlog_semantic::bind {

namespace {

// True for a UTF-8 byte of the form 10xxxxxx, one that carries on a character begun earlier: 0xA9
// & 0xC0 is 0x80, while 'A' (0x41) gives 0x40. The cast keeps a signed char from being widened as
// a negative number.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::uint32_t size32(std::string_view s) { return static_cast<std::uint32_t>(s.size()); }

}  // namespace

Binder::Binder(std::vector<model::Scope> root, std::string_view text)
    : scopes(std::move(root)), text_(text) {}

// The first declaration of a name in a scope wins. A repeat adds no symbol and is recorded as a
// use of the name instead, so callers must be ready for an empty result, as they must for an empty
// name.
std::optional<SymbolId> Binder::declare(ScopeId scope, std::string_view name, SymbolKind kind,
                                        TextRange name_range, TextRange range) {
  if (name.empty()) return std::nullopt;
  model::Scope& s = scopes[model::index(scope)];
  // The id is the symbol's position shifted by the base: with a base of 100 and three symbols
  // held, the next is 103. It is taken before the push below, so nothing may add a symbol in
  // between.
  const SymbolId id{symbol_base_ + static_cast<std::uint32_t>(symbols.size())};
  if (!s.names.insert(name, id)) {
    use_name(scope, name, name_range, target::Plain{});
    return std::nullopt;
  }
  symbols.push_back(model::Symbol{std::string(name), kind, scope, name_range, range, std::nullopt});
  s.symbols.push_back(id);
  return id;
}

ScopeId Binder::new_scope(model::ScopeKind kind, ScopeId parent, TextRange range) {
  const ScopeId id{static_cast<std::uint32_t>(scopes.size())};
  model::Scope s;
  s.kind = kind;
  s.parent = parent;
  s.range = range;
  scopes.push_back(std::move(s));
  // The parent is looked up only after the push, which may have moved every scope; a reference to
  // a scope held across this call is no longer valid.
  scopes[model::index(parent)].children.push_back(id);
  return id;
}

// Ties both directions, symbol to body and body to owner. Without a symbol the body stays
// ownerless, and use_end_label then records nothing for it.
void Binder::link(std::optional<SymbolId> symbol, ScopeId body) {
  if (!symbol) return;
  symbol_at(*symbol).body = body;
  scopes[model::index(body)].owner = *symbol;
}

bool Binder::text_is(TextRange range, std::string_view name) const {
  // Ranges are half-open byte offsets; an inverted one or one past the end matches nothing, and
  // substr is never given a bad start.
  if (range.start > range.end || range.end > text_.size()) return false;
  return text_.substr(range.start, range.end - range.start) == name;
}

void Binder::use_member(ScopeId scope, std::string_view name, TextRange range, Target target) {
  if (name.empty() || name.front() == '$' || name.front() == '`') return;
  if (vlog_parser::token::is_keyword(name)) return;
  pending.push_back(Pending{name, target, range, scope});
}

void Binder::use_name(ScopeId scope, std::string_view name, TextRange range, Target target) {
  if (name == "this" || name == "super" || name == "null" || name == "new") return;
  use_member(scope, name, range, target);
}

// Gives the index of the latest use, not the first one added: with 4 before and 6 now, the answer
// is 5.
std::optional<std::uint32_t> Binder::recorded_since(std::size_t before) const {
  if (pending.size() <= before) return std::nullopt;
  return static_cast<std::uint32_t>(pending.size() - 1);
}

std::optional<std::uint32_t> Binder::use_if_attributed(ScopeId scope, std::string_view name, TextRange range,
                                                       Target target) {
  // use_name may drop the name without saying so, so only the growth of the list tells whether
  // there is a use to mark.
  const std::size_t before = pending.size();
  use_name(scope, name, range, target);
  const auto at = recorded_since(before);
  if (at) pending[*at].attributed_only = true;
  return at;
}

void Binder::note_type(std::optional<SymbolId> symbol, std::optional<std::uint32_t> type_use) {
  if (symbol && type_use) typed.push_back(Typed{*symbol, *type_use});
}

// For `a::b::c` at 10..17 the head `a` is recorded at 10..11 and `c` at 16..17, scoped by its
// nearest qualifier `b`; `b` gets no use of its own.
void Binder::use_scoped_unit(ScopeId scope, std::string_view name, TextRange range) {
  const std::size_t k = name.rfind("::");
  if (k == std::string_view::npos) {
    use_name(scope, name, range, target::PathHead{});
    return;
  }
  const std::string_view prefix = name.substr(0, k);
  const std::string_view last = name.substr(k + 2);
  const std::string_view head = prefix.substr(0, prefix.find("::"));
  const std::size_t seg_at = prefix.rfind("::");
  const std::string_view seg = seg_at == std::string_view::npos ? prefix : prefix.substr(seg_at + 2);

  const TextRange head_range{range.start, range.start + size32(head)};
  if (!head.empty() && text_is(head_range, head)) use_name(scope, head, head_range, target::PathHead{});

  // The last segment is measured back from the end of the range. If the text there is spelled
  // otherwise, the range stays empty and no use is recorded.
  const std::uint32_t last_start = range.end >= last.size() ? range.end - size32(last) : 0;
  TextRange last_range{last_start, last_start};
  if (range.end <= text_.size() && text_is({last_start, range.end}, last)) last_range.end = range.end;
  if (last_range.start == last_range.end) return;
  use_name(scope, last, last_range, target::Scoped{seg});
}

void Binder::use_end_label(ScopeId outer, ScopeId inner, std::optional<std::string_view> label,
                           std::optional<TextRange> label_range) {
  if (!label || !label_range) return;
  const auto owner = scopes[model::index(inner)].owner;
  // A label that doesn't match the name of the scope's owner is not recorded.
  if (!owner || model::plain_spelling(symbol_at(*owner).name) != model::plain_spelling(*label)) return;
  const TextRange r = *label_range;
  if (r.start >= r.end || r.end > text_.size()) return;
  // A range whose edge falls inside a multi-byte character is refused. The end may equal the
  // text's size, hence the bound check before that byte is read.
  if (is_continuation(text_[r.start]) || (r.end < text_.size() && is_continuation(text_[r.end]))) return;
  if (!text_is(r, *label)) return;
  use_member(outer, *label, r, target::EndLabel{*owner});
}

void Binder::bind_import_path(const ast::ImportPath& path, ScopeId scope) {
  const bool wildcard = path.item.text == "*";
  // `p::x` gives a use of `x` and one of `p`; `p::*` gives only the latter and leaves the entry's
  // item unset.
  if (!wildcard) use_name(scope, path.item.text, path.item.range, target::Scoped{path.package.text});
  use_name(scope, path.package.text, path.package.range, target::PackageName{});
  model::Import import;
  import.package = std::string(path.package.text);
  if (!wildcard) import.item = std::string(path.item.text);
  import.range = path.package.range;
  scopes[model::index(scope)].imports.push_back(std::move(import));
}

// A package export names its package and item as an import does; `*::x`
// names whatever `x` is imported from.
void Binder::bind_export(const ast::Export& decl, ScopeId scope) {
  const auto* exported = std::get_if<ast::export_kind::Package>(&decl);
  if (exported == nullptr) return;
  for (const ast::ImportPath& path : exported->paths) {
    const bool any_package = path.package.text == "*";
    if (path.item.text != "*") {
      if (any_package) {
        use_name(scope, path.item.text, path.item.range, target::Plain{});
      } else {
        use_name(scope, path.item.text, path.item.range, target::Scoped{path.package.text});
      }
    }
    if (!any_package) use_name(scope, path.package.text, path.package.range, target::PackageName{});
    // An entry is kept even for `*::*`, which records no use at all.
    model::Import entry;
    entry.package = std::string(path.package.text);
    if (path.item.text != "*") entry.item = std::string(path.item.text);
    entry.range = path.package.range;
    scopes[model::index(scope)].exports.push_back(std::move(entry));
  }
}

}  // namespace vlog_semantic::bind
