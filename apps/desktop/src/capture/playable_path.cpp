#include "capture/playable_path.h"

#include <filesystem>
#include <system_error>

#include "capture/recording_file_removal.h"
#include "orlix/core/white_space.h"

namespace orlix::capture {

std::string playable_path(const std::string& stored) {
  std::error_code ec;
  if (text::is_blank(stored) || !std::filesystem::is_regular_file(stored, ec)) return {};
  return stored;
}

std::string playable_path(const std::string& stored, const std::filesystem::path& recordings_dir) {
  std::string playable = playable_path(stored);
  if (playable.empty() || !inside_recordings_folder(playable, recordings_dir)) return {};
  return playable;
}

}  // namespace orlix::capture
