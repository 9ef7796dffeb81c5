// Whether a path lies inside a folder once every link is resolved. Paths that arrive in stored rows (recordings
// come through sync as well) are checked with it before anything reads, removes or hands out the file.
//   if (!files::inside_folder(stored_path, recordings_dir)) return {};   // not ours: never opened
//   const files::ResolvedFolder recordings(recordings_dir);             // many paths: the folder resolved once
//   for (auto& note : page) if (!recordings.contains(note.audio_path)) note.audio_path.clear();
// Blocks on the file system (it resolves links); safe from any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace orlix::files {

// True when `path`, with every link resolved, names an entry below `folder` (also resolved). A link inside the
// folder that leads out of it does not count as inside; neither does the folder itself, a relative path or a
// path that cannot be resolved.
bool inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// A folder resolved when made, for asking inside_folder of many paths without resolving it each time. Its
// answers are inside_folder's as long as the folder's own links do not change meanwhile.
class ResolvedFolder {
 public:
  explicit ResolvedFolder(const std::filesystem::path& folder);
  bool contains(const std::filesystem::path& path) const;

 private:
  std::optional<std::filesystem::path> root_;  // none when the folder could not be resolved
};

}  // namespace orlix::files
