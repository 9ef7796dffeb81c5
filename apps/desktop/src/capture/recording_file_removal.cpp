#include "capture/recording_file_removal.h"

#include "app/logging.h"
#include "orlix/core/folder_containment.h"
#include "orlix/core/log.h"

namespace orlix::capture {

namespace fs = std::filesystem;

RecordingRemoval remove_recording_file(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  // Nothing at all at an absolute path is a removed file wherever it lies: there is nothing to keep.
  if (path.is_absolute() && fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
    return {.outcome = RecordingRemoval::Outcome::Absent};
  }
  if (!files::inside_folder(path, folder)) {
    log::warn(app::kAppTarget, "Refused to delete recording file outside the recordings folder path='{}'",
              log::untrusted(path.string()));
    return {.outcome = RecordingRemoval::Outcome::Outside};
  }
  const bool removed = fs::remove(path, ec);
  if (ec) return {.outcome = RecordingRemoval::Outcome::Failed, .error = ec};
  return {.outcome = removed ? RecordingRemoval::Outcome::Removed : RecordingRemoval::Outcome::Absent};
}

}  // namespace orlix::capture
