#pragma once

// The words a macro may write where it is invoked, read from the
// definitions the index holds: an invocation as an item, or as the module's
// name of an instantiation, writes an instance of any module whose name the
// macro's definition spells, itself or through a macro it invokes, by its
// name or by a name it pastes (`` `MK_``K `` invokes each defined macro the
// pieces may join into, whatever word `K` is handed). Only its code counts:
// a module named in a comment of its body is written nowhere.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {
class DefinedNames;
}

namespace tarvek_server::macro_writes {

class MacroWrites {
 public:
  // Reads `index`'s definitions on first use; the index must outlive this
  // object and stay unchanged.
  explicit MacroWrites(const vlog_semantic::workspace::WorkspaceIndex& index);
  ~MacroWrites();

  // The words spelled by the code and parameters of the definitions of
  // `macro` (without its backtick) and of the macros they spell, however
  // deep; empty for a macro the index does not define. Valid while this
  // object lives.
  const std::unordered_set<std::string>& words(std::string_view macro);

 private:
  const vlog_semantic::workspace::WorkspaceIndex& index_;
  bool read_ = false;
  std::unordered_map<std::string_view, std::vector<const vlog_semantic::workspace::Define*>> named_;
  std::unique_ptr<vlog_refactor::scope::DefinedNames> defined_;  // what pasted names may join into
  std::unordered_map<std::string, std::unordered_set<std::string>> words_;
};

}  // namespace tarvek_server::macro_writes
