#pragma once

// The include directives that would stop reaching a file when the editor
// moves or renames files, and their new spellings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "tarvek_server/project/includes.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/params.h"
#include "tarvek_server/protocol/results.h"

namespace tarvek_server::file_ops {

// The file and folder moves of one request, in the request's order; each
// path normalised.
class Moves {
 public:
  explicit Moves(std::vector<std::pair<std::string, std::string>> moves) : moves_(std::move(moves)) {}

  bool empty() const { return moves_.empty(); }
  // Where `path` will be: the first move that is the path itself or one of
  // its folders decides; none when no move touches it.
  std::optional<std::string> after(std::string_view path) const;
  // Whether `path` will be an existing regular file once the moves are
  // done, where `exists` tells what exists now.
  bool resolves_to(const std::string& path, const includes::ExistsFn& exists) const;
  // Whether an include `spelling` may name a moved path where it lands:
  // it spells the final component of a move's destination.
  bool may_land(std::string_view spelling) const;
  // Whether `text` spells the final component of a moved path.
  bool named_in(std::string_view text) const;

 private:
  std::vector<std::pair<std::string, std::string>> moves_;
};

// The moves among `renames`: file URIs of Verilog files, or of existing
// folders, whose paths differ.
Moves moves_of(const std::vector<params::FileRename>& renames);

// `path` with "\" turned into "/", or none when it is not UTF-8.
std::optional<std::string> spelling_of(std::string_view path);

// The spellings to try, in order, for an include of `target` made from
// `includer` (both as they will be) that is now spelled as `include` says.
std::vector<std::string> candidate_spellings(const includes::IncludeGraph& graph,
                                             const includes::Include& include, std::string_view includer,
                                             std::string_view target);

// The edit that re-spells every include directive of the project that would
// stop reaching its file, if any; or a refusal sentence naming the first
// directive the update cannot serve (file:line): one that would stop
// reaching its file that no spelling reaches again, or in a file the editor
// cannot address; one that names its file through a macro where the moves
// may touch that file; one in a macro's text that may name a moved file
// where the macro is invoked; one that names a moved file, or would name
// one after the moves, and may name two files (the include search), as
// tools disagree which one it reads; or two includers with edits that are
// one document to the editor. Never an answer without the edit where the
// moves break a directive the scan reads.
struct IncludeUpdate {
  std::optional<protocol::WorkspaceEdit> edit;
  std::vector<std::string> notes;
};
support::Result<IncludeUpdate, std::string> will_rename(const state::Workspace& workspace,
                                                        const std::vector<params::FileRename>& renames);

// The bytes of includers' texts that will_rename has read again, to see
// that a new spelling reads as its directive, since the process started:
// what a cost test counts. Any thread.
std::uint64_t bytes_read_again();
// The bytes of the changed texts it put together for those readings: what
// a cost test counts. Any thread.
std::uint64_t bytes_copied();

}  // namespace tarvek_server::file_ops
