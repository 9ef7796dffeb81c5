#include "sync/domain/note_type.h"

namespace orlix::sync::domain {

Expected<db::NoteType, SyncDomainError> parse_note_type(std::string_view text) {
  if (auto type = db::kNoteTypeTexts.find(text)) return *type;
  return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
}

}  // namespace orlix::sync::domain
