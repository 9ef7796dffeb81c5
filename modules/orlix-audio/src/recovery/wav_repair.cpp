/*
 * Makes a WAV whose recording was interrupted playable again by rewriting its length fields from
 * the real file size. It walks the chunks to find the format and the start of the audio, and
 * refuses what it does not support before changing a byte. Then it trims the tail, writes both
 * lengths and syncs, in place on one descriptor.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/recovery/inflight_promotion.h"
#include "orlix/audio/unique_fd.h"
#include "recovery/recovery_io_failure.h"

namespace orlix::audio {

namespace {

constexpr std::uint64_t kSmallestRiffFile = 44;
// The RIFF length field leaves out the first 8 bytes, so its maximum of 4294967295 allows a file
// of 4294967303 bytes, which is 2^32 + 7.
constexpr std::uint64_t kLargestRiffFile = (std::uint64_t{1} << 32) + 7;
// The largest even number a 32-bit length can hold, as samples take two bytes.
constexpr std::uint64_t kLargestPayload = 4'294'967'294;
constexpr std::uint32_t kLowestRateHz = 8000;
constexpr std::uint32_t kHighestRateHz = 192000;

error::Error refusal(std::string_view text) { return error::Error::io_message(std::string(text)); }

struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t bits_per_sample = 0;
};

}  // namespace

// On success returns the duration in milliseconds and the new file length. An error after the trim
// has begun can leave the file partly repaired; the lengths are computed from the file size, so
// running it again is possible.
Result<RepairedWav> repair_interrupted_wav(const std::filesystem::path& wav_path) {
  UniqueFd fd(::open(wav_path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return recovery_io_failure("Failed to open interrupted WAV", last_os_error());
  std::error_code ec;
  const auto status = file_status(fd.get(), ec);
  if (!status) return recovery_io_failure("Failed to inspect interrupted WAV", ec);
  const std::uint64_t size = status->size;
  if (size < kSmallestRiffFile || size > kLargestRiffFile) {
    return refusal("Interrupted WAV size is outside the supported RIFF range");
  }

  std::array<std::uint8_t, 12> riff{};
  if (auto e = read_exact_at(fd.get(), riff, 0)) return recovery_io_failure("Failed to read interrupted WAV header", e);
  if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    return refusal("Interrupted audio is not a RIFF/WAVE file");
  }

  std::optional<PcmFormat> format;
  std::optional<std::uint64_t> payload_start;
  std::uint64_t data_size_field = 0;
  std::uint64_t offset = 12;
  for (;;) {
    std::array<std::uint8_t, 8> chunk{};
    if (auto e = read_exact_at(fd.get(), chunk, static_cast<off_t>(offset))) {
      return recovery_io_failure("Failed to read WAV chunk header", e);
    }
    const std::uint32_t chunk_size = get_u32_le(chunk.data() + 4);
    if (std::memcmp(chunk.data(), "data", 4) == 0) {
      // The size declared by the data chunk is not used, since an interrupted recording may not
      // have updated it. The walk ends here, so a fmt chunk placed after the data is not found.
      payload_start = offset + 8;
      data_size_field = offset + 4;
      break;
    }
    if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
      // The 16 bytes read below must lie inside the chunk, and the chunk inside the file.
      if (chunk_size < 16 || offset + 8 + chunk_size > size) return refusal("Interrupted WAV fmt chunk is truncated");
      std::array<std::uint8_t, 16> body{};
      if (auto e = read_exact_at(fd.get(), body, static_cast<off_t>(offset + 8))) {
        return recovery_io_failure("Failed to read WAV format", e);
      }
      if (get_u16_le(body.data()) != 1) return refusal("Interrupted WAV is not PCM");
      format = PcmFormat{get_u16_le(body.data() + 2), get_u32_le(body.data() + 4), get_u16_le(body.data() + 14)};
    }
    // 64-bit offsets cannot overflow here: the file is at most 2^32 + 7 bytes and a chunk at most 2^32 - 1.
    const std::uint64_t next = offset + 8 + chunk_size + (chunk_size & 1u);
    // Too little is left for another chunk header, so the walk stops and the checks below name
    // what was missing.
    if (next + 8 > size) break;
    offset = next;
  }

  if (!format) return refusal("Interrupted WAV has no fmt chunk");
  if (format->channels != 1 || format->bits_per_sample != 16 || format->sample_rate_hz < kLowestRateHz ||
      format->sample_rate_hz > kHighestRateHz) {
    return refusal("Interrupted WAV format is unsupported");
  }
  if (!payload_start) return refusal("Interrupted WAV has no data chunk");

  std::uint64_t payload = size > *payload_start ? size - *payload_start : 0;
  // Drops half a sample at the end: 1001 bytes of audio become 1000.
  payload -= payload % 2;
  if (payload < 2 || payload > kLargestPayload) return refusal("Interrupted WAV contains no complete PCM frame");

  const std::uint64_t length = *payload_start + payload;
  while (::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return recovery_io_failure("Failed to trim interrupted WAV tail", last_os_error());
  }
  std::array<std::uint8_t, 4> field{};
  // Fits in 32 bits, because the length cannot exceed the file size checked at the start.
  put_u32_le(field.data(), static_cast<std::uint32_t>(length - 8));
  if (auto e = write_all_at(fd.get(), field, static_cast<off_t>(kRiffSizeOffset))) {
    return recovery_io_failure("Failed to repair RIFF length", e);
  }
  put_u32_le(field.data(), static_cast<std::uint32_t>(payload));
  if (auto e = write_all_at(fd.get(), field, static_cast<off_t>(data_size_field))) {
    return recovery_io_failure("Failed to repair WAV data length", e);
  }
  // Success is reported only once the trim and both lengths have been synced.
  if (auto e = full_sync(fd.get())) return recovery_io_failure("Failed to persist repaired WAV", e);
  // One channel of two-byte samples: 32000 bytes at 16000 Hz are 16000 samples, or 1000 ms.
  // Multiplying before dividing keeps the fraction of a second.
  return RepairedWav{(payload / 2) * 1000 / format->sample_rate_hz, length};
}

}  // namespace orlix::audio
