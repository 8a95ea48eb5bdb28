/*
 * Wraps the document constructors in one struct that owns their arena, so a test can nest calls
 * and get a finished tree in one expression. Builders with content pass that arena along, while
 * the plain line breaks need none. Keep the B alive for as long as a document built with it is in
 * use.
 */
#pragma once

// Short builders for layout documents in tests: B b; b.group({b.t("a"), b.line(), b.t("b")}).

#include <initializer_list>
#include <string_view>

#include "vlog_formatter/internal/doc.h"

namespace vlog_formatter::testing {

struct B {
  doc::Arena arena;

  const doc::Doc* t(std::string_view s) { return doc::text(arena, s); }
  const doc::Doc* mlt(std::string_view s) { return doc::multi_line_text(arena, s); }
  const doc::Doc* raw(std::string_view s) { return doc::raw(arena, s); }
  const doc::Doc* hang(std::string_view s, std::uint32_t drop) { return doc::hanging_text(arena, s, drop); }
  const doc::Doc* if_break(std::string_view s) { return doc::if_break(arena, s); }
  const doc::Doc* line() { return doc::line(); }
  const doc::Doc* soft() { return doc::soft_line(); }
  const doc::Doc* hard() { return doc::hard_line(); }
  const doc::Doc* blank() { return doc::blank_line(); }
  // The braced list's array lasts only until the caller's full expression ends, so the pointer and
  // length passed on here are good for this call alone.
  const doc::Doc* group(std::initializer_list<const doc::Doc*> c) {
    return doc::group(arena, {c.begin(), c.size()});
  }
  const doc::Doc* indent(std::initializer_list<const doc::Doc*> c) {
    return doc::indent(arena, {c.begin(), c.size()});
  }
  const doc::Doc* cat(std::initializer_list<const doc::Doc*> c) {
    return doc::concat(arena, {c.begin(), c.size()});
  }
};

}  // namespace vlog_formatter::testing
