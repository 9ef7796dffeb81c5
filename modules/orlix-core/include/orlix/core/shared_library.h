// A shared object loaded at run time rather than linked, for a large library that only one feature needs: a
// process that never uses the feature never maps it, and a missing or broken file fails that feature's first
// use with the loader's reason instead of stopping the process at start. The library stays loaded until the
// process ends (it is never closed), so resolved pointers stay valid.
//   auto library = SharedLibrary::open(SharedLibrary::locate(folder, "libwhisper.so"));   // "cannot load ..."
//   decltype(&::whisper_free) free_context = nullptr;
//   if (!library->resolve("whisper_free", free_context)) ...  // an entry point the file lacks
// Safe from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "orlix/core/expected.h"

namespace orlix {

class SharedLibrary {
 public:
  // Loads `file` with its symbols kept private to it (RTLD_LOCAL), every reference bound now. A bare file name
  // is searched in LD_LIBRARY_PATH and the system folders. Fails with "cannot load {the loader's message}",
  // which names the file: "cannot load /x/libz.so: cannot open shared object file: No such file or directory".
  static Expected<SharedLibrary, std::string> open(const std::string& file);

  // Where a library the build placed in `folder` is loaded from: the copy in the first folder of
  // LD_LIBRARY_PATH that holds a file `name`, as the dynamic loader would prefer it, else `folder`/`name`.
  static std::filesystem::path locate(const std::filesystem::path& folder, const std::string& name);

  // Sets `out` to the entry point or data object `symbol` (searched in the library and then in the libraries
  // it depends on); false, leaving `out` alone, when there is none.
  template <class Pointer>
  bool resolve(const char* symbol, Pointer& out) const {
    void* found = find(symbol);
    if (found == nullptr) return false;
    out = reinterpret_cast<Pointer>(found);
    return true;
  }

  // The file as it was asked for, for messages.
  const std::string& file() const { return file_; }
  // The folder the loader took the file from; empty when it cannot tell.
  std::filesystem::path folder() const;

 private:
  SharedLibrary(void* handle, std::string file) : handle_(handle), file_(std::move(file)) {}
  void* find(const char* symbol) const;

  void* handle_;
  std::string file_;
};

}  // namespace orlix
