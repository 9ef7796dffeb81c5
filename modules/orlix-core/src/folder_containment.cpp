#include "orlix/core/folder_containment.h"

#include <system_error>

namespace orlix::files {

namespace fs = std::filesystem;

ResolvedFolder::ResolvedFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(folder, ec);
  if (!ec && !root.empty()) root_ = std::move(root);
}

bool ResolvedFolder::contains(const fs::path& path) const {
  if (!root_) return false;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec || !resolved.is_absolute()) return false;
  auto r = root_->begin();
  auto p = resolved.begin();
  for (; r != root_->end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty last element of a folder written with a trailing slash
    if (p == resolved.end() || *p != *r) return false;
  }
  return p != resolved.end();
}

bool inside_folder(const fs::path& path, const fs::path& folder) { return ResolvedFolder(folder).contains(path); }

}  // namespace orlix::files
