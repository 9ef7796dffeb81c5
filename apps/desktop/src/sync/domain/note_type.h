// The note type of a received note document, read from its text.
//   Expected<db::NoteType, SyncDomainError> t = domain::parse_note_type(doc.note_type);
#pragma once

#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/db/entities/note.h"
#include "sync/domain/sync_domain_error.h"

namespace orlix::sync::domain {

// "voice", "keyboard", "note", "meeting", "task" or "workout", compared exactly (no case folding, no trimming);
// any other text is InvalidRemoteObject.
Expected<db::NoteType, SyncDomainError> parse_note_type(std::string_view text);

}  // namespace orlix::sync::domain
