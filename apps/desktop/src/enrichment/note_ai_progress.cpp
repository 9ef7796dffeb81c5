/*
 * Builds the progress payload as a JSON object and hands it, or the bare note id on completion, to
 * the event sink. Nothing is kept between calls, and the sink's result is discarded.
 */
#include "enrichment/note_ai_progress.h"

#include <string>

#include <nlohmann/json.hpp>

namespace orlix::enrichment {
namespace {

// Keeps the key in the payload even without a value: clip 2 becomes 2, an absent clip becomes
// null.
template <class T>
json::Value or_null(const std::optional<T>& value) {
  return value ? json::Value(*value) : json::Value(nullptr);
}

}  // namespace

json::Value note_ai_progress_payload(std::int64_t note_id, std::string_view phase,
                                     std::optional<std::uint64_t> current_clip,
                                     std::optional<std::uint64_t> total_clips, std::optional<std::string_view> detail) {
  json::Value payload = json::Value::object();
  payload["noteId"] = note_id;
  payload["phase"] = std::string(phase);
  payload["currentClip"] = or_null(current_clip);
  payload["totalClips"] = or_null(total_clips);
  // Copied into an owning string first, as for the phase, so the payload does not depend on the
  // caller's buffer.
  payload["detail"] = detail ? json::Value(std::string(*detail)) : json::Value(nullptr);
  return payload;
}

void emit_note_ai_progress(platform::EventSink& events, std::int64_t note_id, std::string_view phase,
                           std::optional<std::uint64_t> current_clip, std::optional<std::uint64_t> total_clips,
                           std::optional<std::string_view> detail) {
  (void)events.emit(kNoteAiProgressEvent, note_ai_progress_payload(note_id, phase, current_clip, total_clips, detail));
}

void emit_note_ai_complete(platform::EventSink& events, std::int64_t note_id) {
  (void)events.emit(kNoteAiCompleteEvent, json::Value(note_id));
}

}  // namespace orlix::enrichment
