// Finds the notes of a transcription without scanning every note: the transcription triggers that keep the
// search index and the sync journal current look notes up by `transcription_id`, and so does deleting a
// transcription (its notes go with it).
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_notes_transcription" ON "notes" ("transcription_id");
)sql";

}  // namespace

Migration m20260727_000069_index_note_transcriptions() {
  return script_migration("m20260727_000069_index_note_transcriptions", kUp);
}

}  // namespace orlix::db::migration
