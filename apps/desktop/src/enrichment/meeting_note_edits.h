// The user's edits of a meeting note, in the capture owner's scope: a meeting summary saved onto its note, and a
// display name given to one numbered speaker of the note's transcript. Both are content changes, made under the
// note-content lock.
//   auto saved = save_meeting_note(state, {.note_id = 7, .title = "Weekly", .summary = "…", .metadata = m});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/app_state.h"
#include "enrichment/enrichment_failure.h"
#include "orlix/ai/stored_meeting_metadata.h"

namespace orlix::enrichment {

struct MeetingNoteSave {
  std::int64_t note_id = 0;
  std::string title;
  std::string summary;
  ai::StoredMeetingMetadata metadata;
  std::optional<std::string> meeting_template;
};

// Makes the note a completed meeting note holding the metadata (explicitCapture always true; its revision rises
// by one), then records the template when one is given and the note is the owner's (a failure there is logged
// and passed over). "Failed to save meeting: …" when the save fails: InvalidInput for a refused title or
// summary, else Store.
EnrichmentResult<std::monostate> save_meeting_note(const app::AppState& state, MeetingNoteSave save);

// Sets (or, for an empty name, removes) one entry of the note's "speakerNames" after checking the id and the
// name; NotFound "Note not found" for a note the owner does not have, InvalidInput with the check's or the
// metadata edit's message, or Store.
EnrichmentResult<std::monostate> set_note_speaker_name(const app::AppState& state, std::int64_t note_id,
                                                       const std::string& speaker_id, const std::string& name);

}  // namespace orlix::enrichment
