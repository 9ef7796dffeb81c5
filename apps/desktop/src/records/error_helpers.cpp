/*
 * Builds the error values and failure texts that commands return, with the wording of each kept in
 * one place.
 */
#include "records/error_helpers.h"

#include <fmt/format.h>

namespace orlix::records {

error::Error no_sample_format_error() { return error::Error::audio("No sample format"); }

error::Error build_stream_error(std::string_view device_error) {
  return error::Error::audio(fmt::format("Failed to build stream: {}", device_error));
}

std::string core_error_to_text(const error::Error& e) { return e.to_string(); }

std::string transcription_failed_error(const error::Error& e) { return "Transcription failed: " + e.to_string(); }

// Zero stands for "absent" here: 0 returns the prepared error, 7 returns 7. The caller builds the
// error in either case.
Result<std::uint64_t> nonzero_or_error(std::uint64_t value, error::Error prepared) {
  if (value == 0) return prepared;
  return value;
}

}  // namespace orlix::records
