/*
 * Wraps the dynamic loader: opens a library, looks up its symbols, and finds files and the folder
 * of a loaded library. open reports failure as text, while find and folder answer with null or an
 * empty path.
 */
#include "orlix/core/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace orlix {

Expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& file) {
  // RTLD_NOW resolves undefined functions at once, so a missing dependency fails here and not at a
  // later call; RTLD_LOCAL keeps the symbols from serving other libraries.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return "cannot load " + (why != nullptr ? std::string(why) : file + ": unknown error");
  }
  return SharedLibrary(handle, file);
}

std::filesystem::path SharedLibrary::locate(const std::filesystem::path& folder, const std::string& name) {
  const char* search = std::getenv("LD_LIBRARY_PATH");
  std::string_view folders = search != nullptr ? search : "";
  while (!folders.empty()) {
    const std::size_t end = folders.find_first_of(":;");
    const std::string_view entry = folders.substr(0, end);
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    // Empty entries, as in "/a::/b", are skipped.
    if (entry.empty()) continue;
    std::error_code ec;
    const std::filesystem::path candidate = std::filesystem::path(entry) / name;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  // The fallback is returned without checking that it exists.
  return folder / name;
}

void* SharedLibrary::find(const char* symbol) const { return dlsym(handle_, symbol); }

std::filesystem::path SharedLibrary::folder() const {
  link_map* map = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return {};
  return std::filesystem::path(map->l_name).parent_path();
}

}  // namespace orlix
