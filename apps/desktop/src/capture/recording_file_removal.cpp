#include "capture/recording_file_removal.h"

#include "app/logging.h"
#include "orlix/core/folder_containment.h"
#include "orlix/core/log.h"

namespace orlix::commands {

namespace fs = std::filesystem;

RecordingRemoval remove_recording_file(const fs::path& path, const fs::path& folder) {
  if (!files::inside_folder(path, folder)) {
    log::warn(app::kAppTarget, "Refused to delete recording file outside the recordings folder path='{}'",
              log::untrusted(path.string()));
    return {.outcome = RecordingRemoval::Outcome::Outside};
  }
  std::error_code ec;
  const bool removed = fs::remove(path, ec);
  if (ec) return {.outcome = RecordingRemoval::Outcome::Failed, .error = ec};
  return {.outcome = removed ? RecordingRemoval::Outcome::Removed : RecordingRemoval::Outcome::Absent};
}

}  // namespace orlix::commands
