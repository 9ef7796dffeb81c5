#include "capture/recording_file_removal.h"

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::capture {

namespace fs = std::filesystem;

bool inside_recordings_folder(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec || !resolved.is_absolute()) return false;
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec || root.empty()) return false;
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty last element of a folder written with a trailing slash
    if (p == resolved.end() || *p != *r) return false;
  }
  return p != resolved.end();
}

RecordingRemoval remove_recording_file(const fs::path& path, const fs::path& folder) {
  if (!inside_recordings_folder(path, folder)) {
    log::warn(app::kAppTarget, "Refused to delete recording file outside the recordings folder path='{}'",
              log::untrusted(path.string()));
    return {.outcome = RecordingRemoval::Outcome::Outside};
  }
  std::error_code ec;
  const bool removed = fs::remove(path, ec);
  if (ec) return {.outcome = RecordingRemoval::Outcome::Failed, .error = ec};
  return {.outcome = removed ? RecordingRemoval::Outcome::Removed : RecordingRemoval::Outcome::Absent};
}

}  // namespace orlix::capture
