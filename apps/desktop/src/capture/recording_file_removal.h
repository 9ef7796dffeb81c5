// Removing the audio file that a stored recording row names. Rows arrive through sync as well, so a stored path
// is never trusted to name one of our recordings: a file is removed only when its path, with every link
// resolved, lies inside the recordings folder. Any other path is kept, with one warn line, and the caller
// leaves the row's path as it is; an absolute path with nothing at it counts as absent wherever it lies.
//   auto removal = remove_recording_file(recording.file_path, state.recordings_dir());
//   if (removal.outcome == RecordingRemoval::Outcome::Outside) ...   // nothing was touched
// Blocks on the file system; safe from any thread.
#pragma once

#include <filesystem>
#include <system_error>

namespace orlix::capture {

struct RecordingRemoval {
  enum class Outcome {
    Removed,  // the file was there and is gone
    Absent,   // nothing was there
    Outside,  // not inside the recordings folder: kept, and logged at warn
    Failed,   // the removal failed with `error`
  };
  Outcome outcome = Outcome::Absent;
  std::error_code error;
};

RecordingRemoval remove_recording_file(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace orlix::capture
