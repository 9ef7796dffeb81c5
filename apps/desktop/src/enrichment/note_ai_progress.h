// The events that show the front end how a note's re-transcription or reprocessing goes: "note-ai-progress"
// with the phase, the clip being handled and a sentence for the user, then "note-ai-complete" with the note id
// once the work ended, successfully or not. Both go straight to every window. A failure to deliver is dropped:
// the work that reports never fails on its report.
//   emit_note_ai_progress(events, note_id, "transcribing", 2, 3, "Clip 2/3");
//   emit_note_ai_progress(events, note_id, "completed", std::nullopt, std::nullopt, "AI processing complete");
//   emit_note_ai_complete(events, note_id);
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orlix/json/value.h"
#include "platform/event_sink.h"

namespace orlix::enrichment {

inline constexpr std::string_view kNoteAiProgressEvent = "note-ai-progress";
inline constexpr std::string_view kNoteAiCompleteEvent = "note-ai-complete";

// {"noteId", "phase", "currentClip", "totalClips", "detail"}; absent clip numbers and detail are null. The note
// id is a JSON number.
json::Value note_ai_progress_payload(std::int64_t note_id, std::string_view phase,
                                     std::optional<std::uint64_t> current_clip,
                                     std::optional<std::uint64_t> total_clips, std::optional<std::string_view> detail);

void emit_note_ai_progress(platform::EventSink& events, std::int64_t note_id, std::string_view phase,
                           std::optional<std::uint64_t> current_clip, std::optional<std::uint64_t> total_clips,
                           std::optional<std::string_view> detail);

// "note-ai-complete" with the note id alone, as a JSON number.
void emit_note_ai_complete(platform::EventSink& events, std::int64_t note_id);

}  // namespace orlix::enrichment
