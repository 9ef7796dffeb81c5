#include "orlix/core/folder_containment.h"

#include <system_error>

namespace orlix::files {

namespace fs = std::filesystem;

bool inside_folder(const fs::path& path, const fs::path& folder) {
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

}  // namespace orlix::files
