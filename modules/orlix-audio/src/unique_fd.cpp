#include "orlix/audio/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace orlix::audio {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::error_code UniqueFd::close() {
  if (fd_ < 0) return {};
  // Linux releases the descriptor even when close fails, so it is never retried.
  const int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace orlix::audio
