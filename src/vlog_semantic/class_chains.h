#pragma once

// Names a class leaves to its bases, followed up the chain of bases as far
// as the file declares them: once per analysis, after every use is resolved
// on its own, and for a name the analysis did not record (in a macro's
// arguments) when it is looked up.

#include <span>
#include <string_view>
#include <vector>

#include "vlog_semantic/model.h"

namespace vlog_semantic::resolve {

// Each Inherited resolution of `references` becomes the member of the
// nearest base of the file that declares its name, or what the name means
// outside the class when the chain ends in the file without one; a chain
// that leaves the file or runs in a cycle stays Inherited, naming the base
// where it leaves. Costs about one step per class and name however long the
// chains are: the answer of each class met is kept for the uses after it.
void follow_bases(const std::vector<model::Scope>& scopes, const std::vector<model::Symbol>& symbols,
                  std::span<model::Reference> references);

// The same for one resolution of `name`, as a lookup of `lexical` gave it
// in the file of `scopes` and `symbols`: the cost of its chain alone.
model::Resolution follow_bases(const std::vector<model::Scope>& scopes,
                               const std::vector<model::Symbol>& symbols, std::string_view name,
                               model::Resolution resolution);

}  // namespace vlog_semantic::resolve
