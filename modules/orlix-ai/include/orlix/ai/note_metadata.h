// The metadata of a note: one JSON object, stored as text on the note, recording how the note was captured,
// transcribed, formatted and analysed and what the enrichment found in it. Every key may be missing (an absent
// value, or an empty list or map); other keys are skipped on reading. A key met twice, a value of the wrong type
// (null for a list or a map included) or a nested record missing a required key makes the whole text unreadable.
//   Result<NoteMetadata> m = ai::read_note_metadata(note.metadata_text);
//   std::string text = ai::note_metadata_to_json(*m);      // all 36 keys, declared order, null when absent
//   json::Value object = json::to_value(*m);                // same keys, sorted, floats widened to 64 bits
// Timestamps (processingStartedAt, processingCompletedAt) are texts as the enrichment wrote them, never parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/ai/debrief.h"
#include "orlix/ai/note_action_item.h"
#include "orlix/ai/operational_meeting_recap.h"
#include "orlix/ai/task_proposal.h"
#include "orlix/ai/workout_data.h"
#include "orlix/core/result.h"
#include "orlix/json/record.h"
#include "orlix/json/text_map.h"

namespace orlix::ai {

struct NoteMetadata {
  std::optional<bool> explicit_capture;
  std::optional<std::string> template_name;  // key "template"
  std::optional<std::string> formatted_text;
  std::optional<float> template_confidence;
  std::optional<std::string> raw_text;
  std::optional<std::string> transcription_provider;
  std::optional<std::string> transcription_model;
  std::optional<std::string> analysis_provider;
  std::optional<std::string> analysis_model;
  std::optional<std::string> format_provider;
  std::optional<std::string> format_model;
  std::optional<std::string> pipeline_version;
  std::optional<std::string> processing_started_at;
  std::optional<std::string> processing_completed_at;
  std::optional<std::uint64_t> processing_duration_ms;
  std::vector<std::string> key_points;
  std::optional<std::string> tone;
  std::vector<NoteActionItem> action_items;
  std::vector<TaskProposal> task_proposals;
  std::optional<std::string> project_hint;
  std::optional<DebriefMeta> debrief;
  std::optional<WorkoutData> workout;
  std::optional<bool> workout_review;
  std::optional<std::string> workout_source;  // "ai", "fallback" or "manual"
  std::optional<std::string> detected_content_type;
  std::vector<std::string> detected_tags;
  // The meeting block, filled together by an operational meeting recap.
  std::optional<std::string> meeting_schema_version;
  std::optional<std::string> objective;
  std::vector<OperationalMeetingTopic> topic_recaps;
  std::vector<OperationalSpeakerResolution> speaker_resolutions;
  json::TextMap ai_speaker_names;  // speaker label -> name, as the recap resolved them
  std::vector<std::string> decisions;
  std::vector<std::string> open_points;
  std::optional<std::string> next_step;
  std::vector<std::string> participants;
  json::TextMap speaker_names;  // speaker label -> name, as the user renamed them
};

// The compact text of `metadata`: all 36 keys in declared order; an absent value is null, an empty list [],
// an empty map {}; templateConfidence is written at 32-bit precision (0.9 stays 0.9), null when not finite.
std::string note_metadata_to_json(const NoteMetadata& metadata);

// Reads a stored metadata text: one object (or an array of the fields in declared order) with nothing but
// whitespace after it. Fails with the serialization error of the first reading failure, placed at its line
// and column; no partly read record is returned.
Result<NoteMetadata> read_note_metadata(std::string_view text);

// The record when `text` is given and reads; nothing otherwise (the reading error is dropped).
std::optional<NoteMetadata> parse_note_metadata_opt(const std::optional<std::string>& text);

// The read record, or the empty record when reading failed.
NoteMetadata note_metadata_or_default(Result<NoteMetadata> read);

// The text of a reading failure of read_note_metadata: the message and " at line {l} column {c}", or the
// message alone when it has no position.
std::string metadata_parse_error_text(const error::Error& read_error);

// The record only when present and its workoutSource is exactly "manual" (case-sensitive): a workout the user
// set by hand, which re-processing must keep.
std::optional<NoteMetadata> manual_workout_metadata(std::optional<NoteMetadata> metadata);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::NoteMetadata> {
  using T = ai::NoteMetadata;
  static constexpr std::string_view name = "NoteMetadata";
  // Defaulted throughout, so that the array form may also stop early.
  static constexpr auto fields = std::tuple{
      defaulted("explicitCapture", &T::explicit_capture),
      defaulted("template", &T::template_name),
      defaulted("formattedText", &T::formatted_text),
      defaulted("templateConfidence", &T::template_confidence),
      defaulted("rawText", &T::raw_text),
      defaulted("transcriptionProvider", &T::transcription_provider),
      defaulted("transcriptionModel", &T::transcription_model),
      defaulted("analysisProvider", &T::analysis_provider),
      defaulted("analysisModel", &T::analysis_model),
      defaulted("formatProvider", &T::format_provider),
      defaulted("formatModel", &T::format_model),
      defaulted("pipelineVersion", &T::pipeline_version),
      defaulted("processingStartedAt", &T::processing_started_at),
      defaulted("processingCompletedAt", &T::processing_completed_at),
      defaulted("processingDurationMs", &T::processing_duration_ms),
      defaulted("keyPoints", &T::key_points),
      defaulted("tone", &T::tone),
      defaulted("actionItems", &T::action_items),
      defaulted("taskProposals", &T::task_proposals),
      defaulted("projectHint", &T::project_hint),
      defaulted("debrief", &T::debrief),
      defaulted("workout", &T::workout),
      defaulted("workoutReview", &T::workout_review),
      defaulted("workoutSource", &T::workout_source),
      defaulted("detectedContentType", &T::detected_content_type),
      defaulted("detectedTags", &T::detected_tags),
      defaulted("meetingSchemaVersion", &T::meeting_schema_version),
      defaulted("objective", &T::objective),
      defaulted("topicRecaps", &T::topic_recaps),
      defaulted("speakerResolutions", &T::speaker_resolutions),
      defaulted("aiSpeakerNames", &T::ai_speaker_names),
      defaulted("decisions", &T::decisions),
      defaulted("openPoints", &T::open_points),
      defaulted("nextStep", &T::next_step),
      defaulted("participants", &T::participants),
      defaulted("speakerNames", &T::speaker_names),
  };
};

}  // namespace orlix::json
