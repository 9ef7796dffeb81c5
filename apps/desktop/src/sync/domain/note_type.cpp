/*
 * Turns a received document's note type text into db::NoteType through the generic enum parser.
 */
#include "sync/domain/note_type.h"

#include "sync/domain/document_enums.h"

namespace orlix::sync::domain {

Expected<db::NoteType, SyncDomainError> parse_note_type(std::string_view text) {
  return parse_document_enum<db::NoteType>(text);
}

}  // namespace orlix::sync::domain
