/*
 * Reads the client's JSON leniently: each helper checks that a key is present and has the right
 * type, and yields an empty value otherwise. One bad key therefore leaves the others in force.
 */
#include "tarvek_server/project/settings.h"

#include "support/unicode.h"

namespace tarvek_server::settings {

namespace {

// A JSON integer (no fraction or exponent written) within [low, high].
std::optional<std::uint32_t> bounded(const json::Json& object, const char* key, std::uint32_t low,
                                     std::uint32_t high) {
  auto it = object.find(key);
  // A number written as 80.0 is a float to the JSON library and is turned down here.
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<std::int64_t>();
  // The bounds widen to 64 bits, so a negative value compares as negative and is rejected. For
  // "lineLength" 40 and 400 pass, while 39 and 401 give none.
  if (value < low || value > high) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<bool> boolean(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::vector<std::string> strings(const json::Json& object, const char* key) {
  std::vector<std::string> out;
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return out;
  for (const json::Json& item : *it) {
    // Items that are not strings are skipped and the rest keep their order.
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::string> trimmed(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  // The view points into the JSON string, so the text is copied only once, on return.
  const std::string_view text = support::trim(it->get_ref<const std::string&>());
  // A value of blanks alone counts as unset.
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

ClientSettings from_payload(const json::Json& value) {
  ClientSettings s;
  if (!value.is_object()) return s;
  auto it = value.find("tarvek");
  if (it == value.end() || !it->is_object()) return s;
  const json::Json& object = *it;
  s.line_length = bounded(object, "lineLength", 40, 400);
  s.indent = bounded(object, "indent", 1, 8);
  s.exclude = strings(object, "exclude");
  s.filelist = trimmed(object, "filelist");
  // Stays optional, so that an unset key can be told from an explicit false, unlike the next
  // setting.
  s.inline_templates = boolean(object, "inlineTemplates");
  s.format_on_save = boolean(object, "formatOnSave").value_or(false);
  return s;
}

bool sources_differ(const ClientSettings& before, const ClientSettings& after) {
  return before.exclude != after.exclude || before.filelist != after.filelist;
}

}  // namespace tarvek_server::settings
