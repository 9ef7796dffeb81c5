/*
 * Deletes the recovery sidecar named in the result, if there is one; a file that is already gone
 * counts as success, so the call can be repeated.
 */
#include "orlix/audio/recording_result.h"

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"

namespace orlix::audio {

Status RecordingResultDto::acknowledge_persisted() const {
  if (!recovery_manifest_path) return ok();
  if (::unlink(recovery_manifest_path->c_str()) != 0 && errno != ENOENT) {
    return error::Error::io_message(
        fmt::format("Failed to remove recovery sidecar: {}", os_error_text(last_os_error())));
  }
  return ok();
}

}  // namespace orlix::audio
