/*
 * Wraps the POSIX calls for reading, appending to and replacing files. A Descriptor owns each
 * opened file, so early returns close it, and failures leave as an error code or as text made from
 * one. Replacing goes through a second file: write it in full, flush, close, rename it over the
 * target, then flush the folder.
 */
#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "orlix/core/error.h"

namespace orlix::agent::file_io {
namespace {

// Call this straight after the failed call, since a later one may overwrite errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

// Closes `fd` on every path out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close's own error (a delayed write error of some file systems).
  std::error_code close() {
    const int fd = fd_;
    // Cleared before closing, so that the destructor can't close the same number again after
    // another thread has been given it.
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code() : last_error();
  }

 private:
  int fd_;
};

std::error_code write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // A write may take only part of the text: if 4 of 10 bytes are accepted, the next round sends
    // the other 6.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code write_and_flush(const std::filesystem::path& temporary, std::string_view text) {
  // The configuration and the interaction logs are the user's alone, whatever the file-creation mask.
  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return last_error();
  if (auto ec = write_all(fd.get(), text)) return ec;
  // The flush must precede the rename in replace_file; otherwise a power cut could leave the new
  // name on data that never reached the disk.
  if (::fsync(fd.get()) != 0) return last_error();
  return fd.close();
}

}  // namespace

bool has_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

Expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path) {
  // c_str() ends at the first NUL for the system call, so without this check a different, shorter
  // path would be opened.
  if (has_nul(path)) return ReadFailure{"file name contained an unexpected NUL byte"};
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return ReadFailure{error::describe_io_error(last_error())};
  std::string out;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadFailure{error::describe_io_error(last_error())};
    }
    // Zero bytes means end of file, so an empty file gives an empty string and not a failure.
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::error_code append_to_file(const std::filesystem::path& path, std::string_view text) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) return last_error();
  if (auto ec = write_all(fd.get(), text)) return ec;
  return fd.close();
}

ReplaceFailure replace_file(const std::filesystem::path& path, const std::filesystem::path& temporary,
                            std::string_view text) {
  if (auto ec = write_and_flush(temporary, text)) {
    ::unlink(temporary.c_str());
    return {temporary, ec};
  }
  // The rename swaps the name in one step, which works only when both paths are on the same file
  // system.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved before the unlink, which may change errno.
    const auto ec = last_error();
    ::unlink(temporary.c_str());
    return {path, ec};
  }
  // A bare name such as "a.md" has no parent path, so the current folder is the one to flush.
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
  return {};
}

}  // namespace orlix::agent::file_io
