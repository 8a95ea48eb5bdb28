/*
 * Keeps one parse per text, found again by address and length. A lookup tries the known parses,
 * then the lent one, and only then parses; callers may also ask what is missing, parse it
 * elsewhere and adopt the results. The plain pointers in found_ stay valid because made_ shares
 * ownership of the parses made or adopted.
 */
#include "vlog_refactor/ports/trees.h"

#include <set>
#include <string>

namespace vlog_refactor::ports {

namespace {

std::pair<const char*, std::size_t> key_of(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace

Trees::~Trees() {
  support::for_each(pool_, made_.size(), [&](std::size_t k) { made_[k].reset(); });
}

const vlog_parser::ast::SourceFile* Trees::lent_for(std::string_view text) const {
  return lent_ != nullptr && lent_->text && std::string_view(*lent_->text) == text ? lent_ : nullptr;
}

void Trees::adopt(std::string_view text, std::shared_ptr<const scope::Parsed> parsed) {
  // The pointers must be taken before `parsed` is moved from below; the parse itself does not
  // move.
  found_.emplace(key_of(text), Found{&parsed->parse.file, parsed.get()});
  made_.push_back(std::move(parsed));
}

const vlog_parser::ast::SourceFile& Trees::of(std::string_view text) {
  const auto key = key_of(text);
  if (const auto it = found_.find(key); it != found_.end()) return *it->second.file;
  if (const vlog_parser::ast::SourceFile* lent = lent_for(text)) {
    // Recorded with no made parse, which is how unedited knows to offer nothing for it.
    found_.emplace(key, Found{lent, nullptr});
    return *lent;
  }
  adopt(text, scope::Parsed::make(text));
  return *found_.at(key).file;
}

std::vector<std::size_t> Trees::missing(std::span<const std::string_view> texts) const {
  std::vector<std::size_t> out;
  std::set<std::pair<const char*, std::size_t>> listed;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (found_.contains(key_of(texts[i])) || lent_for(texts[i]) != nullptr) continue;
    // For unparsed texts a, b, a in the same buffers the result is 0, 1; equal texts lying at
    // different addresses are both listed.
    if (listed.insert(key_of(texts[i])).second) out.push_back(i);
  }
  return out;
}

std::optional<check::Unedited> Trees::unedited(std::string_view text) const {
  const auto it = found_.find(key_of(text));
  if (it == found_.end() || it->second.made == nullptr || !it->second.made->tokens) return std::nullopt;
  const scope::Parsed& made = *it->second.made;
  return check::Unedited{&*made.tokens, &made.parse.file, made.parse.diagnostics.size()};
}

}  // namespace vlog_refactor::ports
