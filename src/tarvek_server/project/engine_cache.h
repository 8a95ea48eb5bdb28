#pragma once

// What the refactoring engine reads of the project for one request: the
// sources with their texts shared, the workspace's index and the engine's
// cache of unchanged files, so that every feature that builds a refactoring
// scope (rename, references, the port refactorings) analyses the project
// once for all of them. Main thread only, one request at a time.

#include <span>

#include "tarvek_server/project/state.h"
#include "vlog_refactor/scope/scope.h"

namespace tarvek_server::rename_support {

// The project as every refactoring scope of the server reads it: the
// sources, the file list's defines, include folders, order of compilation,
// working folders and the files it names that are not there, so that
// navigation and the refactorings decide a header's arms from the same
// defines, and every refactoring refuses alike. `texts` must outlive the scope;
// `cache`, when given, keeps what unchanged files cost between requests.
inline vlog_refactor::scope::Project project_of(const state::ProjectTexts& texts,
                                                const vlog_semantic::workspace::IndexBuilder* index,
                                                vlog_refactor::scope::Cache* cache) {
  vlog_refactor::scope::Project out{
      texts.files, index, cache, {}, texts.predefined, texts.more_predefined, texts.include_dirs};
  out.compile_order = texts.compiled;
  out.working_folders = texts.working_folders;
  out.missing_files = texts.missing_files;
  return out;
}

class EngineInput {
 public:
  // The sources as they stand now; the workspace and the cache must outlive
  // the input.
  EngineInput(const state::Workspace& workspace, vlog_refactor::scope::Cache& cache)
      : texts_(workspace.project_texts()), index_(&workspace.index_builder()), cache_(&cache) {
    cache.use_pool(&workspace.pool());  // started only once a project-wide request needs it
  }

  vlog_refactor::scope::Project project() const { return project_of(*texts_, index_, cache_); }
  std::span<const state::CollectedSource> sources() const { return texts_->sources; }

 private:
  std::shared_ptr<const state::ProjectTexts> texts_;
  const vlog_semantic::workspace::IndexBuilder* index_;
  vlog_refactor::scope::Cache* cache_;
};

}  // namespace tarvek_server::rename_support
