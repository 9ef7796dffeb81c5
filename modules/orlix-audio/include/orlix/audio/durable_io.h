// The POSIX file operations that crash safety rests on, each retried when interrupted and each returning
// the operating system's error as a std::error_code (empty on success). Texts for users come from
// os_error_text, the one place where an errno becomes words ("File exists (os error 17)").
// Safe on any thread; nothing here keeps state.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "orlix/core/timestamp.h"

namespace orlix::audio {

// The error of the last failed call, from errno.
std::error_code last_os_error();
// "No such file or directory (os error 2)".
std::string os_error_text(const std::error_code& ec);

// Pushes the file's data and metadata to stable storage. Linux's fsync(2) reaches through the drive's cache
// the way a full sync must.
std::error_code full_sync(int fd);
// Opens `dir` read-only, syncs it so that entries created or removed in it are durable, and closes it.
std::error_code sync_directory(const std::filesystem::path& dir);

// Writes every byte, continuing short and interrupted writes; at the current position, or at `offset`
// without moving the position.
std::error_code write_all(int fd, std::span<const std::uint8_t> bytes);
std::error_code write_all_at(int fd, std::span<const std::uint8_t> bytes, off_t offset);
// Reads from the current position until end of file or `limit` bytes, whichever comes first.
std::error_code read_up_to(int fd, std::size_t limit, std::string& out);
// Reads exactly `bytes.size()` bytes at `offset`; end of file before that is an "unexpected end of file" error
// (std::errc::io_error).
std::error_code read_exact_at(int fd, std::span<std::uint8_t> bytes, off_t offset);

// flock(2) on the whole file. `wait` false fails with std::errc::resource_unavailable_try_again (EWOULDBLOCK)
// when another open file holds it.
std::error_code lock_exclusive(int fd, bool wait);
std::error_code unlock(int fd);

// Creates `dir` and its missing parents, then sets `dir` itself to `mode`. Reports the first failure.
std::error_code create_private_directory(const std::filesystem::path& dir, std::filesystem::perms mode);

// A file's status, following links or not. Absent with the error when stat fails.
struct FileStatus {
  bool regular = false;
  std::uint64_t size = 0;
  time::Timestamp modified;
};
std::optional<FileStatus> file_status(const std::filesystem::path& p, bool follow_links, std::error_code& ec);
std::optional<FileStatus> file_status(int fd, std::error_code& ec);

// Whole seconds from `then` to `now`, or absent when `then` lies in the future.
std::optional<std::int64_t> whole_seconds_between(time::Timestamp then, time::Timestamp now);

}  // namespace orlix::audio
