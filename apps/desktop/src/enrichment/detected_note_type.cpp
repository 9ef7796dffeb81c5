/*
 * Maps an analysis's content type to the type a note is stored with; a type without a counterpart
 * becomes a plain note.
 */
#include "enrichment/detected_note_type.h"

namespace orlix::enrichment {

db::NoteType note_type_for_content(ai::NoteContentType content_type) {
  switch (content_type) {
    case ai::NoteContentType::Meeting:
      return db::NoteType::Meeting;
    case ai::NoteContentType::Workout:
      return db::NoteType::Workout;
    case ai::NoteContentType::Task:
      return db::NoteType::Task;
    default:
      return db::NoteType::Note;
  }
}

}  // namespace orlix::enrichment
