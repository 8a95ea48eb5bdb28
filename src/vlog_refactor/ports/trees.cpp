#include "vlog_refactor/ports/trees.h"

#include <string>

namespace vlog_refactor::ports {

namespace {

std::pair<const char*, std::size_t> key_of(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace

const vlog_parser::ast::SourceFile& Trees::of(std::string_view text) {
  const auto key = key_of(text);
  if (const auto it = found_.find(key); it != found_.end()) return *it->second.file;
  if (lent_ != nullptr && lent_->text && std::string_view(*lent_->text) == text) {
    found_.emplace(key, Found{lent_, nullptr});
    return *lent_;
  }
  auto owned = std::make_shared<const std::string>(text);
  auto lexed = vlog_parser::lexer::tokenize(*owned);
  std::optional<vlog_parser::lexer::TokenList> tokens;
  if (lexed) tokens.emplace(std::move(lexed).value());
  // A text that does not lex gets the one unparsed item of the tolerant parse.
  vlog_parser::TolerantParse parse = tokens ? vlog_parser::parser::parse_tolerant(*tokens, owned)
                                            : vlog_parser::parse_source_tolerant(owned);
  made_.push_back(std::make_unique<const Made>(Made{std::move(tokens), std::move(parse)}));
  const Made& made = *made_.back();
  found_.emplace(key, Found{&made.parse.file, &made});
  return made.parse.file;
}

std::optional<check::Unedited> Trees::unedited(std::string_view text) const {
  const auto it = found_.find(key_of(text));
  if (it == found_.end() || it->second.made == nullptr || !it->second.made->tokens) return std::nullopt;
  const Made& made = *it->second.made;
  return check::Unedited{&*made.tokens, &made.parse.file, made.parse.diagnostics.size()};
}

}  // namespace vlog_refactor::ports
