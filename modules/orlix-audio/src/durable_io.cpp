/*
 * Wraps POSIX file calls so that partial transfers are completed, calls interrupted by a signal
 * are repeated, and system failures come back as std::error_code. The read, write, sync and lock
 * loops are built alike: EINTR repeats the call, and another error ends the loop through
 * last_os_error(). Lasting data takes a write and then full_sync(), and a newly created or renamed
 * file also needs sync_directory() on its parent.
 */
#include "orlix/audio/durable_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "orlix/audio/unique_fd.h"
#include "orlix/core/error.h"

namespace orlix::audio {

// Reads errno, so it has to run before another call can overwrite it.
std::error_code last_os_error() { return {errno, std::generic_category()}; }

std::string os_error_text(const std::error_code& ec) { return error::describe_io_error(ec); }

std::error_code full_sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

std::error_code sync_directory(const std::filesystem::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return last_os_error();
  if (auto ec = full_sync(fd.get())) return ec;
  return fd.close();
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    // No progress and no error would otherwise repeat this loop forever.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// pwrite leaves the descriptor's own offset alone, so a header can be patched without moving the
// place of the next write_all().
std::error_code write_all_at(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += n;
  }
  return {};
}

// Stops at the limit or at end of file, and neither is an error. A limit of 5000 asks for 4096
// bytes and then for at most 904. After a failure `out` keeps what was read so far.
std::error_code read_up_to(int fd, std::size_t limit, std::string& out) {
  out.clear();
  char buffer[4096];
  while (out.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - out.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code read_exact_at(int fd, std::span<std::uint8_t> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    // Unlike read_up_to(), the end of the file before the span is full is a failure.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += n;
  }
  return {};
}

// Without `wait`, a lock held elsewhere comes back at once as EWOULDBLOCK.
std::error_code lock_exclusive(int fd, bool wait) {
  const int op = LOCK_EX | (wait ? 0 : LOCK_NB);
  while (::flock(fd, op) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

std::error_code unlock(int fd) {
  while (::flock(fd, LOCK_UN) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

std::error_code create_private_directory(const std::filesystem::path& dir, std::filesystem::perms mode) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return ec;
  // The umask limits the mode of a new directory, so the exact mode is set afterwards. This also
  // resets a directory that already existed, but not its parents.
  std::filesystem::permissions(dir, mode, std::filesystem::perm_options::replace, ec);
  return ec;
}

namespace {

FileStatus from_stat(const struct stat& st) {
  FileStatus s;
  s.regular = S_ISREG(st.st_mode);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modified = time::Timestamp(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  return s;
}

}  // namespace

std::optional<FileStatus> file_status(const std::filesystem::path& p, bool follow_links, std::error_code& ec) {
  struct stat st {};
  // lstat describes a symbolic link itself, which then does not count as regular.
  const int rc = follow_links ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
  if (rc != 0) {
    ec = last_os_error();
    return std::nullopt;
  }
  ec.clear();
  return from_stat(st);
}

std::optional<FileStatus> file_status(int fd, std::error_code& ec) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ec = last_os_error();
    return std::nullopt;
  }
  ec.clear();
  return from_stat(st);
}

std::optional<std::int64_t> whole_seconds_between(time::Timestamp then, time::Timestamp now) {
  // A `then` in the future has no age. Otherwise the fraction is cut off, so 1.9 s gives 1.
  if (then > now) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(now - then).count();
}

}  // namespace orlix::audio
