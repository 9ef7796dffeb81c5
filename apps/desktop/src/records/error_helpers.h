// Turning an absent value or a foreign error into the failure a command returns. On success the value passes
// through unchanged.
//   auto claim = value_or_text(pending, kPendingClaimTaken);  if (!claim) return CommandError(claim.error());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"
#include "orlix/core/result.h"

namespace orlix::records {

// A value that must be there, or the given failure text.
template <class T>
Expected<T, std::string> value_or_text(std::optional<T> value, std::string_view failure) {
  if (!value) return std::string(failure);
  return std::move(*value);
}

inline constexpr std::string_view kMissingTaskPrecondition = "missing task precondition";
inline constexpr std::string_view kPendingClaimTaken = "Pending note transcription ownership was already claimed";
inline constexpr std::string_view kAudioNotAvailable = "Audio not available";

// Audio engine failures.
error::Error no_sample_format_error();                               // "Audio error: No sample format"
error::Error build_stream_error(std::string_view device_error);      // "Audio error: Failed to build stream: {}"

// The display text of a shared error, as commands return it.
std::string core_error_to_text(const error::Error& e);
// "Transcription failed: {display text}", the failure of a dictation whose recording could not be transcribed.
std::string transcription_failed_error(const error::Error& e);

// A present value, or the prepared error (a missing row, record or sport type of a received document).
template <class T>
Result<T> value_or_error(std::optional<T> value, error::Error prepared) {
  if (!value) return prepared;
  return std::move(*value);
}

// A non-zero count, or the prepared error.
Result<std::uint64_t> nonzero_or_error(std::uint64_t value, error::Error prepared);

}  // namespace orlix::records
