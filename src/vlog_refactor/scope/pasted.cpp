// What each source may paste where it stands: the macros it invokes and the
// headers it includes, read from its letters and kept per text.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace {

// The macro the define directive at `at` defines, when nothing in the
// directive (its continuation lines too) invokes another macro: such a
// definition needs nothing else, so the text's own uses of it paste nothing
// unread. Empty otherwise.
std::string_view self_contained(std::string_view text, std::size_t at) {
  std::size_t name = at + std::string_view("`define").size();
  while (name < text.size() && (text[name] == ' ' || text[name] == '\t')) ++name;
  std::size_t end = name;
  while (end < text.size() && vlog_parser::token::is_identifier_byte(text[end])) ++end;
  std::size_t line = end;
  for (;;) {
    line = std::min(text.find('\n', line), text.size());
    std::size_t before = line;
    while (before > end && (text[before - 1] == '\r' || text[before - 1] == ' ' || text[before - 1] == '\t'))
      --before;
    if (line == text.size() || before == end || text[before - 1] != '\\') break;
    ++line;
  }
  if (text.substr(end, line - end).find('`') != std::string_view::npos) return {};
  return text.substr(name, end - name);
}

}  // namespace

Pasted pasted_by(std::string_view text) {
  Pasted out;
  std::vector<std::string_view> defined;  // by a definition of the text that needs nothing else
  for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at + 1)) {
    if (text.substr(at, 2) == "``") {  // joins two pieces of a body
      ++at;
      continue;
    }
    const std::string_view word = vlog_parser::defines::directive_word(text.substr(at));
    if (word.empty()) continue;
    if (word == "include") {
      const std::size_t line_end = std::min(text.find('\n', at), text.size());
      if (const std::optional<std::string_view> file = included_file(text.substr(at, line_end - at))) {
        out.headers.push_back(display(*file));
      } else {
        out.unnamed_header = true;
      }
    } else if (word == "define") {
      if (const std::string_view name = self_contained(text, at); !name.empty()) defined.push_back(name);
    } else if (!vlog_parser::lexer::is_directive_name(word)) {
      out.macros.emplace_back(word);
    }
    at += word.size();
  }
  std::sort(defined.begin(), defined.end());
  std::erase_if(out.macros, [&](const std::string& m) {
    return std::binary_search(defined.begin(), defined.end(), std::string_view(m));
  });
  for (std::vector<std::string>* list : {&out.macros, &out.headers}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  return out;
}

const Pasted& Scope::pasted(std::uint32_t source) {
  Cache::Layout& layout = cache_->layout_;
  if (layout.pasted.size() != sources_.size()) {
    layout.pasted.assign(sources_.size(), {});
    layout.pasted_read.assign(sources_.size(), std::nullopt);
  }
  if (layout.pasted_read[source] != sources_[source].hash) {
    layout.pasted[source] = pasted_by(sources_[source].text);
    layout.pasted_read[source] = sources_[source].hash;
  }
  return layout.pasted[source];
}

}  // namespace vlog_refactor::scope
