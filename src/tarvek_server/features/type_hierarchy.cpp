// Class hierarchies: supertypes and subtypes.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_prepare_type_hierarchy(Server&, const params::TypeHierarchyPrepareParams&) {
  return null_answer();
}
Outcome handle_supertypes(Server&, const params::TypeHierarchySupertypesParams&) { return empty_list(); }
Outcome handle_subtypes(Server&, const params::TypeHierarchySubtypesParams&) { return empty_list(); }

}  // namespace tarvek_server::server
