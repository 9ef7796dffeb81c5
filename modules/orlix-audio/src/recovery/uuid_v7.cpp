/*
 * Builds a UUID by filling its tail with random bytes, writing the timestamp in front and then
 * forcing the version and variant bits.
 */
#include "recovery/uuid_v7.h"

#include <sys/random.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace orlix::audio {

namespace {

void fill_random(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so the loop continues from where the last call
  // stopped.
  while (got < n) {
    const ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got < n) {
    // getrandom cannot fail on a running Linux; the fallback only keeps names unique, not secret.
    std::random_device device;
    for (; got < n; ++got) out[got] = static_cast<std::uint8_t>(device());
  }
}

}  // namespace

std::string new_uuid_v7(time::Timestamp at) {
  std::array<std::uint8_t, 16> b{};
  fill_random(b.data() + 6, 10);
  const auto ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
  // Most significant byte first (shifts 40, 32, ... 0), which makes the text sort by time.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
  // The fixed bits go in after the random fill, which would overwrite them: 0xAB becomes 0x7B
  // here, and 0xFF becomes 0xBF below.
  b[6] = static_cast<std::uint8_t>(0x70 | (b[6] & 0x0F));
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3F));
  return fmt::format("{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
                     b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                     b[15]);
}

}  // namespace orlix::audio
