// What each source may paste where it stands: the macros it invokes and the
// headers it includes, read from its letters and kept per text.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

Pasted pasted_by(std::string_view text) {
  Pasted out;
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
    } else {
      out.macros.emplace_back(word);
    }
    at += word.size();
  }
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
