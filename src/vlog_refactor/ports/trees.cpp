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

std::unique_ptr<const Trees::Made> Trees::make(std::string_view text) {
  auto owned = std::make_shared<const std::string>(text);
  auto lexed = vlog_parser::lexer::tokenize(*owned);
  std::optional<vlog_parser::lexer::TokenList> tokens;
  if (lexed) tokens.emplace(std::move(lexed).value());
  // A text that does not lex gets the one unparsed item of the tolerant parse.
  vlog_parser::TolerantParse parse = tokens ? vlog_parser::parser::parse_tolerant(*tokens, owned)
                                            : vlog_parser::parse_source_tolerant(owned);
  return std::make_unique<const Made>(Made{std::move(tokens), std::move(parse)});
}

void Trees::keep(std::string_view text, std::unique_ptr<const Made> made) {
  found_.emplace(key_of(text), Found{&made->parse.file, made.get()});
  made_.push_back(std::move(made));
}

const vlog_parser::ast::SourceFile& Trees::of(std::string_view text) {
  const auto key = key_of(text);
  if (const auto it = found_.find(key); it != found_.end()) return *it->second.file;
  if (const vlog_parser::ast::SourceFile* lent = lent_for(text)) {
    found_.emplace(key, Found{lent, nullptr});
    return *lent;
  }
  keep(text, make(text));
  return *found_.at(key).file;
}

void Trees::prepare(std::span<const std::string_view> texts) {
  std::vector<std::string_view> missing;
  std::set<std::pair<const char*, std::size_t>> listed;
  for (const std::string_view text : texts) {
    if (found_.contains(key_of(text)) || lent_for(text) != nullptr) continue;
    if (listed.insert(key_of(text)).second) missing.push_back(text);
  }
  std::vector<std::unique_ptr<const Made>> made(missing.size());
  support::for_each(pool_, missing.size(), [&](std::size_t i) { made[i] = make(missing[i]); });
  for (std::size_t i = 0; i < missing.size(); ++i) keep(missing[i], std::move(made[i]));
}

std::optional<check::Unedited> Trees::unedited(std::string_view text) const {
  const auto it = found_.find(key_of(text));
  if (it == found_.end() || it->second.made == nullptr || !it->second.made->tokens) return std::nullopt;
  const Made& made = *it->second.made;
  return check::Unedited{&*made.tokens, &made.parse.file, made.parse.diagnostics.size()};
}

}  // namespace vlog_refactor::ports
