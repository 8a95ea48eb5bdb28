/*
 * Builds the answer to "initialize" in layers: the fixed entries for notifications, then what each
 * entry of the method table announces, then range formatting when the client handles several
 * ranges.
 */
#include "tarvek_server/session/capabilities.h"

#include "tarvek_server/project/file_ops.h"
#include "tarvek_server/project/watch.h"
#include "tarvek_server/session/methods.h"

namespace tarvek_server::capabilities {

namespace {

using json::Json;

// What the notifications need announced; the requests announce themselves
// in the method table.
Json notification_capabilities() {
  const Json sources = file_ops::filter(watch::kSourceGlob, file_ops::FilterKind::File);
  Json c = Json::object();
  c["positionEncoding"] = "utf-16";
  c["textDocumentSync"] = {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}};
  c["workspace"] = {
      {"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}},
      {"fileOperations", {{"didRename", {{"filters", {sources}}}}, {"didDelete", {{"filters", {sources}}}}}}};
  return c;
}

Json server_capabilities(bool ranges_support) {
  Json c = notification_capabilities();
  for (const server::Method& method : server::methods()) {
    // The capability is a JSON pointer, so a method can add a member inside an object that already
    // exists, such as "workspace", without replacing its siblings. Methods with no announce
    // function add nothing.
    if (method.announce != nullptr) c[Json::json_pointer(std::string(method.capability))] = method.announce();
  }
  // Set after the loop, so this value replaces one the method table may have put under the same
  // key.
  if (ranges_support) c["documentRangeFormattingProvider"] = {{"rangesSupport", true}};
  return c;
}

}  // namespace

json::Json initialize_result(bool ranges_support) {
  return {{"capabilities", server_capabilities(ranges_support)},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}},
          {"offsetEncoding", "utf-16"}};
}

}  // namespace tarvek_server::capabilities
