/*
 * Builds a nested JSON filter from a glob, writing any kind but File as "folder".
 */
#include "tarvek_server/file_ops.h"

namespace tarvek_server::file_ops {

json::Json filter(std::string_view glob, FilterKind kind) {
  return {{"scheme", "file"},
          {"pattern", {{"glob", glob}, {"matches", kind == FilterKind::File ? "file" : "folder"}}}};
}

}  // namespace tarvek_server::file_ops
