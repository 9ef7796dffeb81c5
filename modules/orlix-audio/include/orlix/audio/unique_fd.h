// An owned POSIX file descriptor, closed when the owner goes away. Closing also ends any flock(2) lock
// taken through it, which is what the recovery sidecars rely on to tell live captures from dead ones.
#pragma once

#include <system_error>
#include <utility>

namespace orlix::audio {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Closes the descriptor held now (ignoring close's outcome) and holds `fd` instead.
  void reset(int fd = -1);
  // Closes now and reports close(2)'s failure; holds nothing afterwards either way.
  std::error_code close();

 private:
  int fd_ = -1;
};

}  // namespace orlix::audio
