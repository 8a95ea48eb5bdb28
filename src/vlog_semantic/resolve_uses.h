#pragma once

// Resolution of the uses one binder recorded. Internal to the library: a use
// is resolved by its target's lookup (resolve.h), a member through what its
// prefix resolves to.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/bind.h"
#include "vlog_semantic/model.h"
#include "vlog_semantic/resolve.h"

namespace vlog_semantic::resolve {

// Reads the binder only, so any thread may resolve any use; the binder must
// outlive it.
class UseResolver {
 public:
  explicit UseResolver(const bind::Binder& binder);

  // The resolution of the use `i` of the binder's `pending`.
  model::Resolution resolve(std::size_t i) const;

  // Reads the types of handles from `settled`, the binder's uses resolved
  // in order and with their classes' bases followed (follow_bases), so that
  // resolve answers a member read through a handle whose type a class of the
  // file leaves to its bases. The references must outlive the resolver.
  void read_types_from(std::span<const model::Reference> settled) { settled_ = settled; }

 private:
  static constexpr std::uint32_t kNoUse = ~std::uint32_t{0};
  // Type aliases followed at most, so that a cycle of them ends.
  static constexpr int kAliasHops = 8;

  // Where the members of what a symbol denotes are declared: a scope of the
  // file, or the name of a container the index may know.
  struct Members {
    std::optional<model::ScopeId> scope;
    std::string container;
  };

  model::Resolution direct(const bind::Pending& use) const;
  model::Resolution member(const model::Resolution& prefix, const bind::Pending& use) const;
  Members members_of(model::SymbolId id) const;
  // The use naming the type of a `foreach` loop variable's key, when the
  // array it walks resolves in the file to one declared with an index type
  // in that dimension; kNoUse otherwise.
  std::uint32_t key_type_use(model::SymbolId id) const;

  // The resolution of the use `use` naming a type, as the binder's lookups
  // and, once read, the chain of bases give it.
  model::Resolution type_named(std::uint32_t use) const;

  const bind::Binder& b_;
  OpenPaths open_;                       // made after the binder's imports are settled
  std::vector<std::uint32_t> type_use_;  // by symbol: the use naming its type, kNoUse when none
  std::span<const model::Reference> settled_;
};

// A use kept only when attributed that resolves neither in the file nor to
// index paths, nor, for a member through a handle, to a base the file does
// not declare.
bool unattributed(const bind::Pending& use, const model::Resolution& r);

}  // namespace vlog_semantic::resolve
