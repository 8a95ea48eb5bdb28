// The completion collector.

#include "tarvek_server/engines/completion_items.h"

#include <utility>

#include "tarvek_server/protocol/line_ends.h"

namespace tarvek_server::completion {

bool Items::seen(std::string_view label) const { return seen_.find(label) != seen_.end(); }

void Items::push(json::Json item) {
  // The full check comes before the duplicate check, so a repeated label offered to a full
  // collector still marks the answer incomplete.
  if (full()) {
    incomplete_ = true;
    return;
  }
  const std::string& label = item["label"].get_ref<const std::string&>();
  // The set stores its own copy of the label, so the item can be moved away below.
  if (!seen_.insert(label).second) return;
  // Templates and instantiations span lines.
  if (const auto edit = item.find("textEdit"); line_end_ != "\n" && edit != item.end()) {
    json::Json& text = (*edit)["newText"];
    if (text.is_string()) text = line_ends::in_style(text.get<std::string>(), line_end_);
  }
  items_.push_back(std::move(item));
}

void Items::simple(std::string_view label, int kind, SortGroup group, std::string detail) {
  if (full()) {
    incomplete_ = true;
    return;
  }
  if (seen(label)) return;
  json::Json item(json::Json::value_t::object);
  item["label"] = label;
  item["kind"] = kind;
  item["detail"] = std::move(detail);
  // The group digit leads the sort text: label "always" in group Keyword sorts as "4always", after
  // all of group '3'.
  std::string sort_text(1, static_cast<char>(group));
  sort_text += label;
  item["sortText"] = std::move(sort_text);
  item["insertTextFormat"] = 1;
  item["textEdit"] = {{"range", protocol::to_json(range_)}, {"newText", label}};
  seen_.emplace(label);
  items_.push_back(std::move(item));
}

json::Json Items::finish() && {
  // With no items the answer is null, even when the collector was marked incomplete.
  if (items_.empty()) return json::Json(nullptr);
  json::Json list(json::Json::value_t::object);
  list["isIncomplete"] = incomplete_;
  list["items"] = json::Json(std::move(items_));
  return list;
}

std::string snippet_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // These characters would otherwise be read as snippet syntax: "a$b}" is written as "a\$b\}".
    if (c == '$' || c == '\\' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

std::string snippet_placeholder(std::uint32_t number, std::string_view text) {
  // Number 2 with text "a}" gives "${2:a\}}"; the escape keeps the inner brace from closing the
  // placeholder early.
  std::string out = "${" + std::to_string(number);
  if (!text.empty()) {
    out += ':';
    out += snippet_literal(text);
  }
  out += '}';
  return out;
}

}  // namespace tarvek_server::completion
