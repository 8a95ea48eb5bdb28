/*
 * Decides whether a word is reserved from two sources, the lexer's own keyword test and a sorted
 * compile-time table, and hands out that table as a read-only view.
 */
#include "vlog_parser/lexer/reserved_words.h"

#include <algorithm>
#include <array>

#include "vlog_parser/lexer/token.h"

namespace vlog_parser::token {

namespace {

// Keep byte order when adding a word: `_` sorts before lowercase letters, so "s_until_with"
// precedes "showcancelled". The size must grow with the list.
constexpr std::array<std::string_view, 67> kContextual = {
    "accept_on",
    "before",
    "bind",
    "bins",
    "binsof",
    "cell",
    "checker",
    "config",
    "context",
    "coverpoint",
    "cross",
    "design",
    "dist",
    "endchecker",
    "endconfig",
    "eventually",
    "expect",
    "first_match",
    "forkjoin",
    "global",
    "ifnone",
    "ignore_bins",
    "illegal_bins",
    "implies",
    "incdir",
    "include",
    "instance",
    "interconnect",
    "intersect",
    "liblist",
    "library",
    "matches",
    "nettype",
    "new",
    "nexttime",
    "noshowcancelled",
    "null",
    "pulsestyle_ondetect",
    "pulsestyle_onevent",
    "randsequence",
    "reject_on",
    "restrict",
    "s_always",
    "s_eventually",
    "s_nexttime",
    "s_until",
    "s_until_with",
    "showcancelled",
    "soft",
    "solve",
    "strong",
    "super",
    "sync_accept_on",
    "sync_reject_on",
    "tagged",
    "this",
    "throughout",
    "triand",
    "trior",
    "until",
    "until_with",
    "untyped",
    "use",
    "wait_order",
    "weak",
    "wildcard",
    "within",
};

// The binary search in `is_reserved_word` needs this order. A size set too large fails here too,
// since the empty views that pad the end sort before "within".
static_assert(std::is_sorted(kContextual.begin(), kContextual.end()));

}  // namespace

bool is_reserved_word(std::string_view word) {
  return is_keyword(word) || std::binary_search(kContextual.begin(), kContextual.end(), word);
}

// The view points into an array of static storage, so it stays valid after the call.
std::span<const std::string_view> contextual_reserved_words() { return kContextual; }

}  // namespace vlog_parser::token
