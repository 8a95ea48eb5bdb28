#pragma once

// Snippet templates that completion offers (loops, always blocks, if/else
// arms, case statements, declarations), the dialect of a document, and the
// writing of a template as snippet text or as plain text with its defaults.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tarvek_server/engines/completion_items.h"
#include "vlog_refactor/instantiate/plan.h"

namespace tarvek_server::templates {

enum class Dialect : std::uint8_t { Verilog = 0, SystemVerilog = 1 };

// SystemVerilog exactly for a path whose file name has the extension sv or
// svh (ASCII case ignored); everything else, no path included, is Verilog.
Dialect dialect(const std::optional<std::string>& path);

// Where a template fits.
enum class TemplateContext : std::uint8_t { Statement = 0, ElseArm = 1, ModuleItem = 2, Declaration = 3 };

// One body line: its indentation level and its text in snippet syntax.
struct Line {
  std::uint8_t depth = 0;
  std::string_view text;
};

struct Template {
  std::string_view label;
  std::string_view trigger;  // matched against the typed prefix; the item's filterText
  std::string_view description;
  std::span<const Line> lines;
  TemplateContext context = TemplateContext::Statement;

  // The lines joined with "\n": the first without indentation, each later
  // one after `layout.indent` and `depth` units. Plain text fills every tab
  // stop with its first recorded default and trims the line ends.
  static std::string render(std::span<const Line> lines, const vlog_refactor::instantiate::Layout& layout,
                            bool snippet);
};

// The tables: offered in both dialects (first), in Verilog files, in
// SystemVerilog files. Static storage.
std::span<const Template> common();
std::span<const Template> verilog();
std::span<const Template> systemverilog();

// What template selection needs of one completion request.
struct Request {
  std::string_view prefix;
  const std::optional<std::string>* path = nullptr;
  bool module_level = false;
  bool statement = false;
  const vlog_refactor::instantiate::Layout* layout = nullptr;
  bool snippets = false;
};

// Adds the templates that fit the request to `items` (sort group "3").
void add_templates(completion::Items& items, const Request& request);

}  // namespace tarvek_server::templates
