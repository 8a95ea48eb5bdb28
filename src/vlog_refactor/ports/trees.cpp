#include "vlog_refactor/ports/trees.h"

#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {

const vlog_parser::ast::SourceFile& Trees::of(std::string_view text) {
  const std::pair key(text.data(), text.size());
  if (const auto it = found_.find(key); it != found_.end()) return *it->second;
  const vlog_parser::ast::SourceFile* parsed = lent_;
  if (lent_ == nullptr || !lent_->text || std::string_view(*lent_->text) != text) {
    made_.push_back(std::make_unique<const vlog_parser::ast::SourceFile>(tolerant_tree(text).file));
    parsed = made_.back().get();
  }
  found_.emplace(key, parsed);
  return *parsed;
}

}  // namespace vlog_refactor::ports
