// Whole reads and writes on the speech worker's own blocking standard input and output.
#pragma once

#include <cstddef>

namespace orlix::stt::worker {

// False at the end of input or on an error before `size` bytes were read.
bool read_exact(int fd, void* data, std::size_t size);
// False when the other end is gone or on an error.
bool write_all(int fd, const void* data, std::size_t size);

}  // namespace orlix::stt::worker
