#include "orlix/audio/engine/wav_reader.h"

#include <fcntl.h>

#include <array>
#include <cstring>
#include <optional>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/unique_fd.h"

namespace orlix::audio {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

error::Error fail(std::string text) { return error::Error::io_message(std::move(text)); }

}  // namespace

Result<WavInfo> read_wav_info(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(os_error_text(last_os_error()));
  std::error_code ec;
  const auto status = file_status(fd.get(), ec);
  if (!status) return fail(os_error_text(ec));
  const std::uint64_t file_size = status->size;

  std::array<std::uint8_t, 12> riff{};
  if (file_size < riff.size() || read_exact_at(fd.get(), riff, 0)) return fail("not a RIFF/WAVE file");
  if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    return fail("not a RIFF/WAVE file");
  }

  WavInfo info;
  bool have_format = false;
  std::uint64_t offset = 12;
  for (;;) {
    std::array<std::uint8_t, 8> header{};
    if (offset + header.size() > file_size) return fail(have_format ? "no data chunk" : "no fmt chunk");
    if (auto e = read_exact_at(fd.get(), header, static_cast<off_t>(offset))) return fail(os_error_text(e));
    const std::uint32_t size = get_u32_le(header.data() + 4);
    const std::uint64_t body = offset + header.size();
    if (std::memcmp(header.data(), "fmt ", 4) == 0) {
      if (size < 16 || body + size > file_size) return fail("fmt chunk is truncated");
      std::array<std::uint8_t, 40> fmt{};
      const std::size_t want = size >= 40 ? 40 : 16;
      if (auto e = read_exact_at(fd.get(), std::span(fmt.data(), want), static_cast<off_t>(body))) {
        return fail(os_error_text(e));
      }
      const std::uint16_t tag = get_u16_le(fmt.data());
      info.channels = get_u16_le(fmt.data() + 2);
      info.sample_rate_hz = get_u32_le(fmt.data() + 4);
      info.bits_per_sample = get_u16_le(fmt.data() + 14);
      // The sub-format GUID of the extensible form begins with the plain format tag.
      info.integer_pcm = tag == kFormatPcm || (tag == kFormatExtensible && want == 40 &&
                                               get_u16_le(fmt.data() + 24) == kFormatPcm);
      have_format = true;
    } else if (std::memcmp(header.data(), "data", 4) == 0) {
      if (!have_format) return fail("no fmt chunk before the data chunk");
      if (body + size > file_size) return fail("data chunk extends past the end of the file");
      info.data_offset = body;
      info.data_bytes = size;
      const std::uint64_t frame_bytes =
          static_cast<std::uint64_t>(info.channels) * ((info.bits_per_sample + 7u) / 8u);
      info.frames = frame_bytes == 0 ? 0 : size / frame_bytes;
      return info;
    }
    offset = body + size + (size & 1u);
  }
}

}  // namespace orlix::audio
