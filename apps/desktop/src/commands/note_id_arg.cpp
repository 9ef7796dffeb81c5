/*
 * Splits on the JSON type of the value: integers go through the ordinary argument reader, anything
 * else must read as a string and then parse whole.
 */
#include "commands/note_id_arg.h"

#include <charconv>
#include <string>

#include <fmt/format.h>

#include "commands/args.h"
#include "orlix/core/log.h"

namespace orlix::commands {

Outcome<std::int64_t> note_id_text_or_integer(const CommandCall& call) {
  const json::Value* value = find_arg(call, "noteId");
  if (value == nullptr) return missing_required_key("noteId", call.command);
  if (value->is_number_integer()) return require_arg<std::int64_t>(call, "noteId");
  auto text = require_arg<std::string>(call, "noteId");
  if (!text) return text.error();
  std::int64_t id = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, id);
  // from_chars stops at the first unusable character without an error, so "12a" gives 12 and only
  // the end check refuses it; overflow shows in ec.
  if (text->empty() || parsed.ec != std::errc() || parsed.ptr != end) {
    return invalid_args("noteId", call.command, fmt::format("invalid note id `{}`", log::escape_untrusted(*text)));
  }
  return id;
}

}  // namespace orlix::commands
