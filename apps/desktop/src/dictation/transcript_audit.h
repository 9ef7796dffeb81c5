// The last look at a finished transcript before it is formatted: white space trimmed at both ends, and one log
// line with its size before and after and its characters per second of audio. Safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::dictation {

// Logs "Dictation transcript audit: run_id=…, provider=…, raw_chars=…, normalized_chars=…, delta_chars=…,
// chars_per_s_audio=…, normalized=…" at info; the trimmed transcript, none when nothing is left.
std::optional<std::string> audit_and_normalize_transcript(std::string_view run_id, std::string_view provider,
                                                          std::string_view transcript,
                                                          std::uint64_t audio_duration_ms);

}  // namespace orlix::dictation
