#pragma once

// What the refactoring engine reads of the project for one request: the
// sources with their texts shared, the workspace's index and the engine's
// cache, which keeps what unchanged files cost and what the scopes read of
// the project as it stands, so that every feature that builds a
// refactoring scope (navigation, rename, references, the port
// refactorings) reads the project once for all of them. Main thread only,
// one request at a time.

#include <memory>
#include <span>

#include "tarvek_server/project/state.h"
#include "vlog_refactor/scope/scope.h"

namespace tarvek_server::rename_support {

// The project as every refactoring scope of the server reads it: the
// sources, the file list's defines, include folders, order of compilation,
// working folders and the files it names that are not there, so that
// navigation and the refactorings decide a header's arms from the same
// defines and every refactoring refuses alike; the workspace's index and its
// engine cache, with `texts` as the holder whose reading scopes share.
// `texts` must outlive the scope.
inline vlog_refactor::scope::Project project_of(const state::Workspace& workspace,
                                                const std::shared_ptr<const state::ProjectTexts>& texts) {
  vlog_refactor::scope::Cache& cache = workspace.engine_cache();
  cache.use_pool(&workspace.pool());  // started only once a project-wide request needs it
  vlog_refactor::scope::Project out{
      texts->files,           &workspace.index_builder(), &cache, {}, texts->predefined,
      texts->more_predefined, texts->include_dirs};
  out.compile_order = texts->compiled;
  out.working_folders = texts->working_folders;
  out.missing_files = texts->missing_files;
  out.holder = texts;
  return out;
}

class EngineInput {
 public:
  // The sources as they stand now; the workspace must outlive the input.
  explicit EngineInput(const state::Workspace& workspace)
      : workspace_(&workspace), texts_(workspace.project_texts()) {}

  vlog_refactor::scope::Project project() const { return project_of(*workspace_, texts_); }
  std::span<const state::CollectedSource> sources() const { return texts_->sources; }

 private:
  const state::Workspace* workspace_;
  std::shared_ptr<const state::ProjectTexts> texts_;
};

}  // namespace tarvek_server::rename_support
