// What each source may paste where it stands: the macros it invokes and the
// headers it includes, read from its letters and kept per text.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

Pasted pasted_by(std::string_view text) {
  Pasted out;
  std::vector<std::string_view> defined;  // by a definition of the text that needs nothing else
  // The definition read last, while nothing in its text invokes a macro.
  std::string_view defining;
  MacroText reading(text);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (!item->in_define && !defining.empty()) {
      defined.push_back(defining);
      defining = {};
    }
    if (item->kind == MacroItem::Kind::Invocation) {
      if (item->in_define) defining = {};
      out.macros.emplace_back(item->invoked.pieces.front());
    } else if (item->kind != MacroItem::Kind::Directive) {
      continue;
    } else if (item->in_define) {
      defining = {};  // a definition that writes directives in turn
    } else if (item->word == "include") {
      if (const std::optional<std::string_view> file =
              included_file(text.substr(item->start, item->line_end - item->start))) {
        out.headers.push_back(display(*file));
      } else {
        out.unnamed_header = true;
      }
    } else if (item->word == "define") {
      defining = item->name;
    }
  }
  if (!defining.empty()) defined.push_back(defining);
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
