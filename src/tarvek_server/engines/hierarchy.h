#pragma once

// The design hierarchy: which module declarations instantiate a module
// (incoming calls) and which modules a declaration instantiates (outgoing
// calls). The incoming side reads the instantiation sites the workspace keeps
// with its index, and the open documents' current trees, so that counting
// them parses no file; the code lenses count through it too.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek_server/project/sites.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/params.h"
#include "tarvek_server/transport/json_read.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/modules.h"
#include "vlog_semantic/workspace.h"

namespace tarvek_server::hierarchy {

// A file's tolerant parse and the view that converts positions in it,
// borrowed for one call: an open document's own, else the workspace's parse
// of the file, made once per text.
struct Parsed {
  const vlog_parser::ast::SourceFile& file;
  convert::Positions view;

  convert::Positions positions() const { return view; }
};

// Calls `visit` with the parse of the current text of the file at `path`
// (the first open document with that path, else the file); false, without
// a call, when there is no text.
bool with_parse(const state::Workspace& workspace, std::string_view path,
                const std::function<void(const Parsed&)>& visit);

// A call hierarchy item: a module declaration of one file.
struct Item {
  std::string name;  // as declared
  std::string uri;
  convert::Range range;      // the declaration, or its name when the declaration does not hold it
  convert::Range selection;  // the name
};

struct IncomingCall {
  Item from;                                // the instantiating declaration
  std::vector<convert::Range> from_ranges;  // the module's name at each instantiation, in text order
};

struct OutgoingCall {
  Item to;                                  // the instantiated module's declaration
  std::vector<convert::Range> from_ranges;  // its name at each instantiation, in text order
};

json::Json to_json(const Item& item);
json::Json to_json(const IncomingCall& call);
json::Json to_json(const OutgoingCall& call);

// The item of `decl`, whose text `positions` views; none when its name is empty.
std::optional<Item> item(std::string uri, const convert::Positions& positions,
                         const vlog_parser::ast::ModuleDecl& decl);

// Each definition of `kind` among `defs` whose file can be read, with the
// file's URI and the parse of its text, in the index's order.
using DefiningFileFn =
    std::function<void(std::string uri, const Parsed& parsed, const vlog_semantic::workspace::Def& def)>;
void for_each_defining_file(const state::Workspace& workspace,
                            std::span<const vlog_semantic::workspace::Def> defs,
                            vlog_semantic::model::SymbolKind kind, const DefiningFileFn& visit);

// The items of the module definitions among `defs` (the index's definitions
// of `name`) that can be read and found again, in the index's order. Parses
// each defining file.
std::vector<Item> declarations_of(const state::Workspace& workspace, std::string_view name,
                                  const std::vector<vlog_semantic::workspace::Def>& defs);

// The incoming calls of each of `names` over the workspace's sources: the
// indexed files as of the last rebuild, where open documents with a path
// count with their current text. One list per name, in the order of `names`,
// each sorted by the caller's URI, then by the start of its name.
// Reads no file: 0.8 ms for a module with 100 callers and 1.0 ms for the 200
// modules of one file over 5,000 files (bench_hierarchy, release build).
std::vector<std::vector<IncomingCall>> callers_of_each(const state::Workspace& workspace,
                                                       std::span<const std::string> names);

// The outgoing calls of the declaration that `requested` names.
std::vector<OutgoingCall> outgoing(const state::Workspace& workspace, const params::HierarchyItem& requested);

}  // namespace tarvek_server::hierarchy
