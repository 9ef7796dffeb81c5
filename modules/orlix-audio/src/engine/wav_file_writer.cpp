/*
 * Streams 16-bit PCM into a WAV file whose header is written before the length is known. open()
 * puts down a header for zero data bytes, the two write methods append after it and add to
 * data_bytes_, and rewrite_sizes() patches the size fields from that count at fixed offsets, so it
 * can run between appends. close() does a last patch unless the file was marked finalized.
 */
#include "engine/wav_file_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "orlix/audio/durable_io.h"

namespace orlix::audio {

namespace {

// One zero buffer for every gap of every recording, so silence never allocates.
const std::array<std::uint8_t, WavFileWriter::kSilencePieceSamples * 2> kZeroBytes{};

}  // namespace

Result<WavFileWriter> WavFileWriter::open(UniqueFd file, WavFormat format) {
  if (format.channels == 0) return error::Error::io_message("channel count must be at least 1");
  const std::vector<std::uint8_t> header = encode_wav_header(format, 0);
  if (auto ec = write_all(file.get(), header)) return error::Error::io_message(os_error_text(ec));
  return WavFileWriter(std::move(file), format);
}

std::error_code WavFileWriter::write_samples(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    const std::size_t n = std::min(samples.size(), kConversionPieceSamples);
    // The buffer grows but never shrinks, so after a long piece it can be larger than the current
    // one; the write below therefore takes n * 2 bytes and not the vector's size.
    conversion_.resize(std::max(conversion_.size(), n * 2));
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(conversion_.data(), samples.data(), n * 2);  // already the file's byte order
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        conversion_[2 * i] = static_cast<std::uint8_t>(v);
        conversion_[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    }
    if (auto ec = write_all(file_.get(), std::span(conversion_.data(), n * 2))) return ec;
    // Counted once the whole piece is written, so after a failure the size fields cover just the
    // completed pieces.
    data_bytes_ += static_cast<std::uint32_t>(n * 2);
    samples = samples.subspan(n);
  }
  return {};
}

std::error_code WavFileWriter::write_silence(std::uint64_t count) {
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kSilencePieceSamples));
    if (auto ec = write_all(file_.get(), std::span(kZeroBytes.data(), n * 2))) return ec;
    data_bytes_ += static_cast<std::uint32_t>(n * 2);
    count -= n;
  }
  return {};
}

Status WavFileWriter::rewrite_sizes() {
  std::array<std::uint8_t, 4> field{};
  put_u32_le(field.data(), wav_riff_size(format_.channels, data_bytes_));
  if (auto ec = write_all_at(file_.get(), field, static_cast<off_t>(kRiffSizeOffset))) {
    return error::Error::io_message(os_error_text(ec));
  }
  put_u32_le(field.data(), data_bytes_);
  if (auto ec = write_all_at(file_.get(), field, static_cast<off_t>(wav_data_size_offset(format_.channels)))) {
    return error::Error::io_message(os_error_text(ec));
  }
  // Checked after both fields are stored. Three samples in a stereo file leave 3 % 2 = 1 and fail
  // here.
  if (samples_written() % format_.channels != 0) {
    return error::Error::io_message("The number of samples written is not a multiple of the number of channels.");
  }
  return ok();
}

void WavFileWriter::close() {
  // An empty handle makes a second close() do nothing.
  if (!file_) return;
  if (!finalized_) (void)rewrite_sizes();
  file_.reset();
}

}  // namespace orlix::audio
