// Folding a new analysis result into the metadata a note already holds: the one way the capture pipeline and
// the enrichment update a note's metadata text.
//   note.metadata = ai::merge_note_metadata(note.metadata, std::move(update));
#pragma once

#include <optional>
#include <string>

#include "orlix/ai/note_metadata.h"

namespace orlix::ai {

// Returns the merged metadata text; never fails. `existing` is the stored text, `update` the new result.
//
// The stored object is read key by key, so a stored value that does not read (a list held as null, a debrief
// without its changes, ...) costs only that key: the other keys are merged as usual, and the bad value is
// written back unchanged unless the update brings a value for that key. Keys that are not metadata keys (the
// capture pipeline's "pendingTranscription", ...) stay as stored. A stored text that is not a JSON object is
// read as a whole (the array form) or, failing that, dropped.
//
// The update replaces or fills the stored values field by field: the formatting and provenance fields
// (template ... pipelineVersion) and the processing times when the update has them; the meeting block as a
// whole when the update carries a meetingSchemaVersion; keyPoints, tone, projectHint and debrief only where
// nothing is stored; speakerNames entry by entry. A full pass (the update has a pipelineVersion) replaces the
// action items, task proposals, workout and its review flag and source, except that a workout the user entered
// ("manual" source) is never replaced: the update's exercises and blocks are appended to it instead, as they
// are whenever both sides have a workout outside a full pass.
//
// The result holds every metadata key and is written with its keys in ascending byte order, its 32-bit floats
// widened to 64 bits (0.85 is written 0.8500000238418579).
std::string merge_note_metadata(const std::optional<std::string>& existing, NoteMetadata update);

}  // namespace orlix::ai
