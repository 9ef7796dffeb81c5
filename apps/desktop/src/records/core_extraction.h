// The structured record of one note's text as the extraction cascade produces it, whichever stage made it:
// the backend, the local AI processor or the rule-based extraction. Stored on a note by
// persist_core_extraction.
//   CoreExtraction record = dictation::heuristic_core_extraction(transcript, clock);
//   log::info(..., source_label(record.source));   // "cloud", "local" or "heuristic"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/ai/operational_meeting_recap.h"
#include "orlix/ai/workout_data.h"
#include "orlix/db/sql_value.h"

namespace orlix::records {

// Who extracted a capture's structured data: the backend, the local model, or the rule-based extraction.
enum class CoreExtractionSource { Cloud, Local, Heuristic };

// "cloud", "local" or "heuristic": the analysisProvider of the note's metadata.
std::string_view source_label(CoreExtractionSource source);

struct CoreExtraction {
  std::string title;
  std::string summary;
  ai::NoteContentType content_type = ai::NoteContentType::Other;
  std::vector<ai::Tag> tags;
  std::vector<ai::ActionItem> action_items;
  std::optional<std::string> project_hint;
  std::optional<ai::WorkoutData> workout_data;
  std::optional<ai::OperationalMeetingRecap> meeting_recap;  // from the backend only
  std::string prompt_version;                                // the pipeline that produced the record
  CoreExtractionSource source = CoreExtractionSource::Heuristic;
  std::optional<db::Blob> embedding;  // the local stage's passage embedding, in its stored byte form
};

}  // namespace orlix::records
