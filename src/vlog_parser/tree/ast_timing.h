#pragma once

// Delay and event controls.

#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_expr.h"

namespace vlog_parser::ast {

enum class SensSep : std::uint8_t { Comma, Or };

// One entry of an event list.
struct SensItem {
  Meta meta;
  OptionalText edge;  // "posedge", "negedge" or "edge"
  const Expr* expr = nullptr;
  std::optional<SensSep> separator;  // absent for the first entry
};

namespace sens {
struct Single {
  const Expr* expr;
};             // @name, @a.b.c
struct Star {  // @* and @(*)
  List<Comment> open_comments;
  List<Comment> end_comments;
};
struct List {
  ast::List<SensItem> items;
};  // @( ... )
}  // namespace sens

using SensList = std::variant<sens::Single, sens::Star, sens::List>;

namespace timing {
struct Delay {
  const Expr* value;
};
struct Event {
  SensList list;
};
}  // namespace timing

using TimingControl = std::variant<timing::Delay, timing::Event>;

static_assert(std::is_trivially_destructible_v<TimingControl>);

}  // namespace vlog_parser::ast
