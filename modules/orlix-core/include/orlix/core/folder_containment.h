// Whether a path lies inside a folder once every link is resolved. Paths that arrive in stored rows (recordings
// come through sync as well) are checked with it before anything reads, removes or hands out the file.
//   if (!files::inside_folder(stored_path, recordings_dir)) return {};   // not ours: never opened
// Blocks on the file system (it resolves links); safe from any thread.
#pragma once

#include <filesystem>

namespace orlix::files {

// True when `path`, with every link resolved, names an entry below `folder` (also resolved). A link inside the
// folder that leads out of it does not count as inside; neither does the folder itself, a relative path or a
// path that cannot be resolved.
bool inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace orlix::files
