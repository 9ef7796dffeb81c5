#include "orlix/core/folder_containment.h"

#include <system_error>

namespace orlix::files {

namespace fs = std::filesystem;

namespace {

// Whether `resolved` names an entry below `root`, both resolved already.
bool resolves_below(const fs::path& root, const fs::path& resolved) {
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty last element of a folder written with a trailing slash
    if (p == resolved.end() || *p != *r) return false;
  }
  return p != resolved.end();
}

// Whether `path` names an entry right in the resolved folder `root` that is no link, so that it resolves to
// itself: one look at the entry instead of resolving every element of the path, which is how the stored
// paths of recordings are written. False leaves the question to a full resolution.
bool plain_entry_of(const fs::path& root, const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == ".." || path.parent_path() != root) return false;
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(path, ec).type();
  // An entry not written yet resolves below the folder as well.
  return type == fs::file_type::not_found || (!ec && type != fs::file_type::symlink);
}

}  // namespace

ResolvedFolder::ResolvedFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(folder, ec);
  if (!ec && !root.empty()) root_ = std::move(root);
}

bool ResolvedFolder::contains(const fs::path& path) const {
  if (!root_ || !path.is_absolute()) return false;
  if (plain_entry_of(*root_, path)) return true;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return !ec && resolved.is_absolute() && resolves_below(*root_, resolved);
}

bool inside_folder(const fs::path& path, const fs::path& folder) { return ResolvedFolder(folder).contains(path); }

}  // namespace orlix::files
