/*
 * Reads container files through a fixed buffer and writes new ones through a stream buffer over a
 * file descriptor, which passes its bytes to the system when it fills or is flushed. The first
 * write error is kept there, because a stream by itself reports only that it failed. full_sync
 * belongs before rename_into_place, so that the final name points at bytes already on storage.
 */
#include "container_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orlix::sync {
namespace {

std::error_code last_os_error() { return {errno, std::system_category()}; }

// The folder's entries made durable; some file systems refuse to sync a folder, which leaves the rename as
// durable as they make it.
void sync_folder_ignoring_failure(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int rc = ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool BufferedInputFile::open(const std::filesystem::path& path) {
  // The buffer has to be set before the file is opened; libstdc++ ignores it afterwards.
  in_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  in_.open(path, std::ios::binary);
  return in_.is_open();
}

NewOutputFile::FdBuffer::FdBuffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

bool NewOutputFile::FdBuffer::write_pending() {
  const char* at = pbase();
  while (at < pptr()) {
    // A write may take fewer bytes than asked: with 8192 pending and 5000 taken, the next round
    // offers the remaining 3192.
    const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so a general I/O error stands in for it.
      if (!failure_) failure_ = n < 0 ? last_os_error() : std::make_error_code(std::errc::io_error);
      return false;
    }
    at += n;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

NewOutputFile::FdBuffer::int_type NewOutputFile::FdBuffer::overflow(int_type ch) {
  if (!write_pending()) return traits_type::eof();
  // An eof argument asks only for a flush. Otherwise ch is the character that found no room, and
  // it goes first into the emptied buffer.
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
  }
  return traits_type::not_eof(ch);
}

int NewOutputFile::FdBuffer::sync() { return write_pending() ? 0 : -1; }

NewOutputFile::NewOutputFile() : out_(&buffer_) {}

NewOutputFile::~NewOutputFile() {
  // Closing does not flush, so bytes still in the buffer are lost unless flush or full_sync ran
  // before.
  if (fd_ >= 0) ::close(fd_);
}

std::error_code NewOutputFile::create(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return last_os_error();
  buffer_.attach(fd_);
  return {};
}

std::error_code NewOutputFile::flush() {
  out_.flush();
  // Checked before the stream state because it carries the system's own error code.
  if (buffer_.failure()) return buffer_.failure();
  if (!out_) return std::make_error_code(std::errc::io_error);
  return {};
}

std::error_code NewOutputFile::full_sync() {
  if (std::error_code ec = flush()) return ec;
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

std::error_code rename_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return ec;
  sync_folder_ignoring_failure(to.parent_path());
  return {};
}

}  // namespace orlix::sync
