// The file work shared by the configuration file and the interaction logs: reading a whole file and replacing
// one atomically. Blocking; safe on any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "orlix/core/expected.h"

namespace orlix::agent::file_io {

// True when the path's text holds a NUL byte, which no system call can be given.
bool has_nul(const std::filesystem::path& path);

struct ReadFailure {
  std::string message;  // the operating system's error text ("No such file or directory (os error 2)")
};

// The file's bytes.
Expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path);

// Appends `text` to `path` in one write call sequence, creating the file 0666 before the process mask. The
// file is opened in append mode, so entries of several writers land one after the other.
std::error_code append_to_file(const std::filesystem::path& path, std::string_view text);

// The failure of replace_file: which path failed and why. False when nothing failed.
struct ReplaceFailure {
  std::filesystem::path failed_path;
  std::error_code error;
  explicit operator bool() const { return static_cast<bool>(error); }
};

// Writes `text` to `temporary` (created 0666 before the process mask, or truncated), flushes it to the disk,
// renames it over `path` and flushes the folder, so that `path` holds the old bytes or the new ones, never
// part of them, even after a power cut. On failure the temporary file is removed (ignoring the outcome); the
// failure names `temporary` for the write and `path` for the rename. A failed flush of the folder is ignored:
// the rename has happened by then.
ReplaceFailure replace_file(const std::filesystem::path& path, const std::filesystem::path& temporary,
                            std::string_view text);

}  // namespace orlix::agent::file_io
