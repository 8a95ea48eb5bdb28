#pragma once

// The conversion that both the port commands and the port code actions use
// to hand a refactoring's byte-range edits to the editor.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/transport/json_read.h"
#include "vlog_refactor/edit.h"
#include "vlog_refactor/scope/scope.h"

namespace tarvek_server::server {
class Server;
}
namespace tarvek_server::state {
struct ProjectTexts;
}

namespace tarvek_server::ports {

// The edits per path as a workspace edit keyed by URI, each file's edits in
// the order given, positions taken in the text `sources` holds for the path
// (else the text the server holds now), with the version of the open
// document holding that text; the file at path `lead`, the one the request
// names, leads. Or a refusal sentence when a path has no URI or no text, or
// when two paths name one URI.
support::Result<protocol::WorkspaceEdit, std::string> workspace_edit(
    const server::Server& server, const std::vector<vlog_refactor::scope::Source>& sources,
    const std::vector<std::pair<std::string, std::vector<vlog_refactor::TextEdit>>>& edits,
    std::optional<std::string_view> lead = std::nullopt);
// The same with the sources as views of the texts the refactoring read.
support::Result<protocol::WorkspaceEdit, std::string> workspace_edit_of_texts(
    const server::Server& server, std::span<const vlog_refactor::scope::FileText> sources,
    const std::vector<std::pair<std::string, std::vector<vlog_refactor::TextEdit>>>& edits,
    std::optional<std::string_view> lead = std::nullopt);

// The byte-range edit of the port command `command`, or a refusal sentence.
// `texts` receives the project's texts, which the refactoring reads as every
// refactoring of the server reads the project (rename_support::project_of),
// only once every argument has been read and found usable.
support::Result<vlog_refactor::RefactorEdit, std::string> refactor(
    server::Server& server, std::string_view command, const std::vector<json::Json>& arguments,
    std::shared_ptr<const state::ProjectTexts>& texts);

}  // namespace tarvek_server::ports
