// The "noteId" argument of the meeting page's note commands: a decimal text, as that page sends it, or the JSON
// integer that the other note commands send.
//   auto note_id = note_id_text_or_integer(call);  if (!note_id) return note_id.error();
#pragma once

#include <cstdint>

#include "commands/reply.h"
#include "commands/registry.h"

namespace orlix::commands {

// Refuses a missing key, another JSON type, and a text that is not wholly a signed 64-bit decimal ("invalid note
// id `{text}`") with the shell's argument errors.
Outcome<std::int64_t> note_id_text_or_integer(const CommandCall& call);

}  // namespace orlix::commands
