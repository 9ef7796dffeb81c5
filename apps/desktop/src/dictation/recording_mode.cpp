#include "dictation/recording_mode.h"

#include <chrono>

#include "dictation/dictation_time_limit.h"
#include "orlix/core/ascii_case.h"
#include "orlix/json/writer.h"

namespace orlix::dictation {

std::string recording_mode_json(const std::optional<app::RecordingModeSnapshot>& snapshot, time::Timestamp now) {
  if (!snapshot) return "null";
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("mode", text::to_ascii_lowercase(app::display_name(snapshot->mode)));
  object.field_str("phase", text::to_ascii_lowercase(app::display_name(snapshot->phase)));
  object.field_str("startedAt", time::format_timestamp(snapshot->started_at, time::UtcDesignator::PlusZero));
  object.field_i64("durationMs",
                   std::chrono::duration_cast<std::chrono::milliseconds>(now - snapshot->started_at).count());
  object.field_opt_i64("maxDurationMs", snapshot->mode == app::RecordingMode::Dictation
                                            ? std::optional<std::int64_t>(
                                                  std::chrono::milliseconds(kDictationTimeoutAfter).count())
                                            : std::nullopt);
  object.field_bool("hasCursorContext", snapshot->has_cursor_context);
  object.close();
  return out;
}

}  // namespace orlix::dictation
