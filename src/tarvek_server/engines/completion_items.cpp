// The completion collector and the prefix searches over the candidates.

#include "tarvek_server/engines/completion_items.h"

#include <algorithm>
#include <utility>

#include "tarvek_server/protocol/line_ends.h"

namespace tarvek_server::candidates {
namespace {

constexpr unsigned char fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// `name` sorts before `prefix` under folding, the shorter first when one runs out.
bool folded_less(std::string_view name, std::string_view prefix) {
  const std::size_t n = std::min(name.size(), prefix.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = fold(name[i]);
    const unsigned char b = fold(prefix[i]);
    if (a != b) return a < b;
  }
  return name.size() < prefix.size();
}

// The lists are sorted by the same folding, so the matches form one run
// starting where a binary search puts the prefix.
template <typename T, typename Name>
std::span<const T> run(const std::vector<T>& list, std::string_view prefix, Name name) {
  const auto first = std::partition_point(list.begin(), list.end(),
                                          [&](const T& entry) { return folded_less(name(entry), prefix); });
  auto last = first;
  while (last != list.end() && starts_with_ignore_case(name(*last), prefix)) ++last;
  return {first, last};
}

}  // namespace

bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (fold(text[i]) != fold(prefix[i])) return false;
  }
  return true;
}

std::span<const std::string> words(const Candidates& c, std::string_view prefix) {
  return run(c.words, prefix, [](const std::string& w) -> std::string_view { return w; });
}

std::span<const Macro> macros(const Candidates& c, std::string_view prefix) {
  return run(c.macros, prefix, [](const Macro& m) -> std::string_view { return m.name; });
}

std::span<const Candidate> units(const Candidates& c, std::string_view prefix) {
  return run(c.units, prefix, [](const Candidate& u) -> std::string_view { return u.name; });
}

}  // namespace tarvek_server::candidates

namespace tarvek_server::completion {

bool Items::seen(std::string_view label) const { return seen_.find(label) != seen_.end(); }

void Items::push(json::Json item) {
  if (full()) {
    incomplete_ = true;
    return;
  }
  const std::string& label = item["label"].get_ref<const std::string&>();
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
  std::string sort_text(1, static_cast<char>(group));
  sort_text += label;
  item["sortText"] = std::move(sort_text);
  item["insertTextFormat"] = 1;
  item["textEdit"] = {{"range", protocol::to_json(range_)}, {"newText", label}};
  seen_.emplace(label);
  items_.push_back(std::move(item));
}

json::Json Items::finish() && {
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
    if (c == '$' || c == '\\' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

std::string snippet_placeholder(std::uint32_t number, std::string_view text) {
  std::string out = "${" + std::to_string(number);
  if (!text.empty()) {
    out += ':';
    out += snippet_literal(text);
  }
  out += '}';
  return out;
}

}  // namespace tarvek_server::completion
