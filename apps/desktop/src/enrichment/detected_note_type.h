// The note kind an analysis's detected content type gives, shared by every route that stores AI results.
#pragma once

#include "orlix/ai/extraction_result.h"
#include "orlix/db/entities/note.h"

namespace orlix::enrichment {

// Meeting, workout and task keep their kind; every other content type is a plain note.
db::NoteType note_type_for_content(ai::NoteContentType content_type);

}  // namespace orlix::enrichment
