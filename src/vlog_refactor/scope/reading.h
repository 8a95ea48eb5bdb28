#pragma once

// What a scope reads of the project that no operation changes: what each
// file pastes and where, the macros that paste a header, the include
// search, the directives read in place of the headers they paste, what the
// unit carries. Kept in the scope's cache for the next scopes over the same
// project (Project::holder) while nothing it read changes, so that a
// request over an unchanged project lists, searches and reads none of it
// again; a scope without a holder reads its own.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

struct Reading {
  using Body = Scope::Body;
  using Paste = Scope::Paste;

  // The outside headers as the scopes of a kept reading read them: copies,
  // since what was read of them views their texts.
  std::vector<std::string> outside_paths;
  std::vector<std::string> outside_texts;
  std::vector<FileText> outside;

  std::unordered_map<std::string, std::uint32_t> file_by_path_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> files_by_name_;
  std::unordered_map<std::uint32_t, std::optional<vlog_parser::lexer::TokenList>> outside_tokens_;
  std::unordered_map<std::string, std::vector<Paste>> package_headers_;  // by package name
  std::map<Body, std::vector<Paste>> pasted_at_top_;                     // answers kept
  std::unordered_map<std::uint32_t, Scope::Reaching> readings_;          // by file
  std::unordered_map<std::uint32_t, std::vector<vlog_semantic::model::ScopeId>> include_scopes_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> pastes_by_scope_;
  std::map<Body, Scope::BodyPastes> body_pastes_;
  std::unordered_map<std::uint32_t, Directives> own_directives_;
  std::unordered_map<std::uint32_t, Directives> pasted_directives_;
  std::unordered_map<std::uint32_t, Scope::InPlace> in_place_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::shared_ptr<const vlog_semantic::Semantics>>
      arms_alone_;
  std::unordered_map<std::uint32_t, std::map<vlog_semantic::model::SymbolId, std::vector<TextRange>>>
      uses_at_top_;
  // A source's text with some of its own arms blanked (without_arms), by
  // the source and where each arm starts.
  std::map<std::pair<std::uint32_t, std::vector<std::uint32_t>>,
           std::shared_ptr<const vlog_semantic::Semantics>>
      without_arms_;
  std::map<std::vector<std::uint32_t>, Arms>
      pasted_arms_;  // by the chain's files and offsets, then the header
  std::unordered_map<std::string, bool> defined_only_within_;                     // by name and root
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> include_tokens_;  // by file: token indices
  std::unordered_map<std::string, Scope::MacroPastes> macro_pastes_;
  std::optional<Scope::MacrosByFile> macros_by_file_;
  std::optional<std::vector<std::string>> pasting_macros_;  // sorted
  std::optional<std::unordered_set<std::string, NameHash, std::equal_to<>>> pasting_names_;
  std::unordered_map<std::uint32_t, std::vector<Scope::PasteDirective>> pastes_of_;  // by file
  // Each file's analysis, by file: its externals are resolved against the
  // index the reading is keyed by. A file importing n packages leaves each
  // of its n open names n paths to look up, which a request over an
  // unchanged project must not pay again.
  std::unordered_map<std::uint32_t, std::unique_ptr<const Analysis>> analyses_;
  std::unordered_map<std::string, std::vector<Scope::AmbiguousInclude>>
      ambiguous_by_name_;  // by final component
  // The include search over the scope's files, each directive form resolved
  // once and looked up by name; the index is held apart so that it stays
  // where the search points.
  std::unique_ptr<tarvek_core::include_search::HeldFiles> held_;
  std::optional<tarvek_core::include_search::Search> search_;
  std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> pasting_;
  std::unordered_map<std::uint32_t, Scope::IncludeNames> include_names_;
  std::optional<std::vector<vlog_parser::defines::Define>> outside_defines_;
  std::optional<Scope::Unit> carried_;             // read when first asked for
  std::shared_ptr<const ProjectDefines> defines_;  // held here too, as `lexed_` is
  // Held here too, so that a cache entry replaced meanwhile cannot take
  // tokens away from a caller, nor the views of the listings above.
  std::unordered_map<std::uint32_t, std::shared_ptr<const Cache::Lexed>> lexed_;
};

}  // namespace vlog_refactor::scope
