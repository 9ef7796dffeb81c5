// What a captured transcript becomes in storage: the text kept when the privacy settings ask for redaction, and
// the title a transcript gives its note. Shared by the capture stop, the append, the pending queue,
// retranscription and the retried enrichment.
//   auto stored = redact_if_needed(transcript, privacy.redact_mode);   // "[REDACTED]" or the transcript
//   auto title = capture_title(transcript);                             // first line, at most 100 characters
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlix::records {

inline constexpr std::string_view kRedactedText = "[REDACTED]";
inline constexpr std::size_t kCaptureTitleChars = 100;

// "[REDACTED]" when `redact` is set, else `text`.
std::string redact_if_needed(std::string_view text, bool redact);

// The title a transcript gives its note: its first line (a trailing carriage return dropped), cut to its first
// 100 characters.
std::string capture_title(std::string_view transcript);

}  // namespace orlix::records
