/*
 * Reads WAV files in two ways that share one header parser. read_wav_info() reports the header and
 * refuses a data chunk longer than the file, while WavSampleReader accepts such a chunk and
 * delivers the samples that are there. The reader maps the header to one sample format when it
 * opens; each read then fills a byte buffer with positioned reads, decodes it into the caller's
 * span and advances the sample cursor. Integer and float files have separate read methods, and
 * calling the wrong one is an error.
 */
#include "orlix/audio/engine/wav_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/wav_format_codes.h"
#include "orlix/audio/durable_io.h"
#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/unique_fd.h"

namespace orlix::audio {

namespace {

// Bytes the reader takes from the file at once.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

error::Error fail(std::string text) { return error::Error::io_message(std::move(text)); }

struct ParsedWav {
  WavInfo info;
  std::uint64_t file_size = 0;
};

// The header of the open file. `allow_short_data` accepts a data chunk that runs past the end of the file.
Result<ParsedWav> parse_header(int fd, bool allow_short_data) {
  std::error_code ec;
  const auto status = file_status(fd, ec);
  if (!status) return fail(os_error_text(ec));
  const std::uint64_t file_size = status->size;

  std::array<std::uint8_t, 12> riff{};
  // A read error here gets the same message as a file that is too short.
  if (file_size < riff.size() || read_exact_at(fd, riff, 0)) return fail("not a RIFF/WAVE file");
  if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    return fail("not a RIFF/WAVE file");
  }

  WavInfo info;
  bool have_format = false;
  std::uint64_t offset = 12;
  for (;;) {
    std::array<std::uint8_t, 8> header{};
    // The chunk walk ends here when no data chunk turned up; the message tells which chunk was
    // missing first.
    if (offset + header.size() > file_size) return fail(have_format ? "no data chunk" : "no fmt chunk");
    if (auto e = read_exact_at(fd, header, static_cast<off_t>(offset))) return fail(os_error_text(e));
    const std::uint32_t size = get_u32_le(header.data() + 4);
    // 64-bit, so adding a chunk size near 4 GiB cannot wrap around and pass the bounds checks.
    const std::uint64_t body = offset + header.size();
    if (std::memcmp(header.data(), "fmt ", 4) == 0) {
      if (size < 16 || body + size > file_size) return fail("fmt chunk is truncated");
      std::array<std::uint8_t, 40> fmt{};
      // The extension is read when it is there in full. A chunk of 18 bytes is read as 16, and the
      // rest of the array stays zero.
      const std::size_t want = size >= 40 ? 40 : 16;
      if (auto e = read_exact_at(fd, std::span(fmt.data(), want), static_cast<off_t>(body))) {
        return fail(os_error_text(e));
      }
      const std::uint16_t tag = get_u16_le(fmt.data());
      info.channels = get_u16_le(fmt.data() + 2);
      info.sample_rate_hz = get_u32_le(fmt.data() + 4);
      info.block_align = get_u16_le(fmt.data() + 12);
      info.bits_per_sample = get_u16_le(fmt.data() + 14);
      info.valid_bits = info.bits_per_sample;
      // The sub-format GUID of the extensible form begins with the plain format tag.
      const bool extensible = tag == kWavFormatExtensible && want == 40;
      const std::uint16_t sub_format = extensible ? get_u16_le(fmt.data() + 24) : 0;
      info.integer_pcm = tag == kWavFormatPcm || (extensible && sub_format == kWavFormatPcm);
      info.float_pcm = tag == kWavFormatFloat || (extensible && sub_format == kWavFormatFloat);
      // A valid-bits field of 0 counts as not given, and the declared bits stand.
      if (extensible && get_u16_le(fmt.data() + 18) != 0) info.valid_bits = get_u16_le(fmt.data() + 18);
      have_format = true;
    } else if (std::memcmp(header.data(), "data", 4) == 0) {
      if (!have_format) return fail("no fmt chunk before the data chunk");
      if (!allow_short_data && body + size > file_size) return fail("data chunk extends past the end of the file");
      info.data_offset = body;
      info.data_bytes = size;
      // Whole bytes per sample times channels: 16-bit stereo has 4, so 10 data bytes make 2
      // frames. Zero channels or zero bits report 0 frames instead of dividing by zero.
      const std::uint64_t frame_bytes =
          static_cast<std::uint64_t>(info.channels) * ((info.bits_per_sample + 7u) / 8u);
      info.frames = frame_bytes == 0 ? 0 : size / frame_bytes;
      // The first data chunk ends the walk, so chunks behind it are not looked at.
      return ParsedWav{info, file_size};
    }
    // Chunks start at even offsets, and the pad byte is not part of the size: a body at 44 with
    // size 5 puts the next chunk at 50.
    offset = body + size + (size & 1u);
  }
}

// Picks the decoder from the container width together with the declared bits; a combination that
// is not listed gives nullopt, which open() turns into an error.
std::optional<WavSampleFormat> sample_format_of(const WavInfo& info) {
  if (info.channels == 0) return std::nullopt;
  // The container width: the frame's share when the block alignment gives one, else the declared bits.
  const unsigned container =
      info.block_align != 0 && info.block_align % info.channels == 0 ? info.block_align / info.channels
                                                                      : (info.bits_per_sample + 7u) / 8u;
  if (info.float_pcm) {
    return container == 4 && info.bits_per_sample == 32 ? std::optional(WavSampleFormat::Float32) : std::nullopt;
  }
  if (!info.integer_pcm) return std::nullopt;
  switch (container) {
    case 1: return info.bits_per_sample == 8 ? std::optional(WavSampleFormat::UnsignedInt8) : std::nullopt;
    case 2: return info.bits_per_sample == 16 ? std::optional(WavSampleFormat::Int16) : std::nullopt;
    case 3: return info.bits_per_sample == 24 ? std::optional(WavSampleFormat::Int24) : std::nullopt;
    case 4:
      // 24-bit audio in 4-byte containers is declared in two ways: as 24 bits with a wider frame
      // (stereo, block alignment 8, so 8 / 2 = 4), or as 32 bits of which 24 are valid.
      if (info.bits_per_sample == 24 || info.valid_bits == 24) return WavSampleFormat::Int24In32;
      return info.bits_per_sample == 32 ? std::optional(WavSampleFormat::Int32) : std::nullopt;
    default: return std::nullopt;
  }
}

std::size_t bytes_per_sample(WavSampleFormat format) {
  switch (format) {
    case WavSampleFormat::UnsignedInt8: return 1;
    case WavSampleFormat::Int16: return 2;
    case WavSampleFormat::Int24: return 3;
    // Int24In32, Int32 and Float32 all take four bytes.
    default: return 4;
  }
}

std::int32_t decode_int(WavSampleFormat format, const std::uint8_t* at) {
  switch (format) {
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -128 and 255 becomes 127.
    case WavSampleFormat::UnsignedInt8: return static_cast<std::int32_t>(at[0]) - 128;
    case WavSampleFormat::Int16: return static_cast<std::int16_t>(get_u16_le(at));
    case WavSampleFormat::Int24: {
      const std::uint32_t raw = at[0] | (at[1] << 8) | (static_cast<std::uint32_t>(at[2]) << 16);
      // Shifting up puts the sample's sign bit at bit 31, and the signed shift back copies it
      // down: FF FF FF becomes -1 and not 16,777,215.
      return static_cast<std::int32_t>(raw << 8) >> 8;
    }
    // The sample sits in the upper three bytes; the shift drops the lowest byte and keeps the
    // sign, so results have the same range as Int24.
    case WavSampleFormat::Int24In32: return static_cast<std::int32_t>(get_u32_le(at)) >> 8;
    default: return static_cast<std::int32_t>(get_u32_le(at));
  }
}

}  // namespace

Result<WavInfo> read_wav_info(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(os_error_text(last_os_error()));
  auto parsed = parse_header(fd.get(), false);
  if (!parsed) return parsed.error();
  return parsed->info;
}

std::string_view to_string(WavSampleFormat format) {
  switch (format) {
    case WavSampleFormat::UnsignedInt8: return "8-bit integer";
    case WavSampleFormat::Int16: return "16-bit integer";
    case WavSampleFormat::Int24: return "24-bit integer";
    case WavSampleFormat::Int24In32: return "24-bit integer in 32-bit containers";
    case WavSampleFormat::Int32: return "32-bit integer";
    case WavSampleFormat::Float32: return "32-bit float";
  }
  return "unknown";
}

// The reader's state. `read` and `total` count single samples over all channels, not frames.
// fill() leaves `read` alone; the read methods advance it after decoding, so a failed fill leaves
// the position where it was.
struct WavSampleReader::Impl {
  UniqueFd fd;
  WavInfo info;
  WavSampleFormat format = WavSampleFormat::Int16;
  std::uint64_t total = 0;
  std::uint64_t read = 0;
  std::vector<std::uint8_t> buffer;

  // Reads up to `count` samples' bytes into `buffer`; the number of whole samples it now holds.
  Result<std::size_t> fill(std::size_t count) {
    const std::size_t width = bytes_per_sample(format);
    const std::uint64_t left = total - read;
    // The block limit is rounded down to whole samples: at 3 bytes each, 65,536 bytes hold 21,845
    // samples. A large request therefore comes back short, and callers have to loop.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>({std::uint64_t{count}, left, std::uint64_t{kReadBlockBytes / width}}));
    // Zero means that the declared data is used up or that nothing was asked for; it is not an
    // error.
    if (want == 0) return std::size_t{0};
    buffer.resize(want * width);
    std::size_t got = 0;
    const off_t start = static_cast<off_t>(info.data_offset + read * width);
    while (got < buffer.size()) {
      const ssize_t n = ::pread(fd.get(), buffer.data() + got, buffer.size() - got, start + static_cast<off_t>(got));
      if (n < 0) {
        // Interrupted by a signal before any byte arrived, so the same range is asked for again.
        if (errno == EINTR) continue;
        return fail(os_error_text(last_os_error()));
      }
      // The file ends before the data size in its header; what was read so far is still delivered.
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    // A sample cut off by the end of the file is dropped: 7 bytes at width 3 make 2 samples.
    const std::size_t samples = got / width;
    // Reached when not even one whole sample is left. With 1,000 samples declared and 600 present,
    // the reads deliver 600 and the next one fails with "after sample 600 of 1000".
    if (samples == 0) return fail(fmt::format("data chunk ends after sample {} of {}", read, total));
    return samples;
  }
};

WavSampleReader::WavSampleReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WavSampleReader::WavSampleReader(WavSampleReader&&) noexcept = default;
WavSampleReader& WavSampleReader::operator=(WavSampleReader&&) noexcept = default;
// Defaulted at this point because deleting the Impl needs its complete type.
WavSampleReader::~WavSampleReader() = default;

Result<WavSampleReader> WavSampleReader::open(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!impl->fd) return fail(os_error_text(last_os_error()));
  // A recording that was cut short can still be opened; fill() reports the shortfall once the
  // reads get there.
  auto parsed = parse_header(impl->fd.get(), true);
  if (!parsed) return parsed.error();
  impl->info = parsed->info;
  const auto format = sample_format_of(impl->info);
  if (!format) {
    return fail(fmt::format("unsupported sample format: tag {}, {} bits in {}-byte frames of {} channels",
                            impl->info.float_pcm ? "float" : (impl->info.integer_pcm ? "pcm" : "other"),
                            impl->info.bits_per_sample, impl->info.block_align, impl->info.channels));
  }
  impl->format = *format;
  // Taken from the container width and not from info.frames; leftover bytes that make no whole
  // sample are ignored.
  impl->total = impl->info.data_bytes / bytes_per_sample(*format);
  return WavSampleReader(std::move(impl));
}

const WavInfo& WavSampleReader::info() const { return impl_->info; }
WavSampleFormat WavSampleReader::format() const { return impl_->format; }
std::uint64_t WavSampleReader::total_samples() const { return impl_->total; }
std::uint64_t WavSampleReader::samples_read() const { return impl_->read; }

// Values keep the range of the source format and are not scaled to 32 bits: a full-scale 16-bit
// sample arrives as 32767. The result may be smaller than `out`, and entries past it are left
// untouched.
Result<std::size_t> WavSampleReader::read_int(std::span<std::int32_t> out) {
  if (impl_->format == WavSampleFormat::Float32) return fail("read_int on a 32-bit float file");
  auto n = impl_->fill(out.size());
  if (!n) return n.error();
  const std::uint8_t* bytes = impl_->buffer.data();
  if (impl_->format == WavSampleFormat::Int16) {
    // The common case (our own recordings) decodes in a loop of its own, without a call and a switch per
    // sample: splitting a three-hour recording spends most of its time here.
    for (std::size_t i = 0; i < *n; ++i) {
      out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
  } else {
    const std::size_t width = bytes_per_sample(impl_->format);
    for (std::size_t i = 0; i < *n; ++i) out[i] = decode_int(impl_->format, bytes + i * width);
  }
  impl_->read += *n;
  return *n;
}

Result<std::size_t> WavSampleReader::read_float(std::span<float> out) {
  if (impl_->format != WavSampleFormat::Float32) return fail("read_float on an integer file");
  auto n = impl_->fill(out.size());
  if (!n) return n.error();
  for (std::size_t i = 0; i < *n; ++i) {
    const std::uint32_t bits = get_u32_le(impl_->buffer.data() + i * 4);
    // Copies the bit pattern, since reading an integer through a float pointer is undefined.
    // Values are passed on as stored, without clamping.
    std::memcpy(&out[i], &bits, sizeof(float));
  }
  impl_->read += *n;
  return *n;
}

}  // namespace orlix::audio
