/*
 * Passes a stored path through unchanged once three tests hold; the error_code overload makes a
 * file-system failure read as no file instead of throwing.
 */
#include "capture/playable_path.h"

#include <filesystem>
#include <system_error>

#include "orlix/core/folder_containment.h"
#include "orlix/core/white_space.h"

namespace orlix::capture {

std::string playable_path(const std::string& stored, const std::filesystem::path& recordings_dir) {
  std::error_code ec;
  if (text::is_blank(stored) || !std::filesystem::is_regular_file(stored, ec)) return {};
  if (!files::inside_folder(stored, recordings_dir)) return {};
  return stored;
}

}  // namespace orlix::capture
