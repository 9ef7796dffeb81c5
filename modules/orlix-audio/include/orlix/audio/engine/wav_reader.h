// Reads WAV files: what a file declares about itself (read_wav_info), and its samples in file order, a block at
// a time, so that memory stays small whatever the length (WavSampleReader). Accepts the standard RIFF/WAVE
// layouts, the 44- and 68-byte forms our writer produces included; chunks other than "fmt " and "data" are
// skipped. Safe on any thread; one WavSampleReader belongs to one thread at a time.
//   auto info = read_wav_info(path);  if (info && info->channels == 1) ... info->frames ...
//   auto reader = WavSampleReader::open(path);
//   if (reader && reader->format() == WavSampleFormat::Int16) {
//     std::vector<std::int32_t> block(16384);
//     while (auto n = reader->read_int(block)) { if (*n == 0) break; ... }   // a failed read ends the loop too
//   }
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::audio {

struct WavInfo {
  bool integer_pcm = false;  // format tag 1, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format
  bool float_pcm = false;    // format tag 3, or WAVE_FORMAT_EXTENSIBLE with the IEEE float sub-format
  std::uint16_t channels = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t bits_per_sample = 0;   // the container's width as the fmt chunk gives it
  std::uint16_t valid_bits = 0;        // significant bits (the extensible form's own field, else bits_per_sample)
  std::uint16_t block_align = 0;       // bytes of one frame
  std::uint64_t data_offset = 0;  // where the samples begin
  std::uint32_t data_bytes = 0;   // as the data chunk declares it
  std::uint64_t frames = 0;       // data_bytes / (channels x bytes per sample)
};

// Fails with an IO message naming what is wrong ("not a RIFF/WAVE file", "no fmt chunk", "data chunk extends
// past the end of the file", an OS error text, ...).
Result<WavInfo> read_wav_info(const std::filesystem::path& path);

// The sample encodings WavSampleReader reads.
enum class WavSampleFormat {
  UnsignedInt8,  // 8-bit integer, offset binary
  Int16,
  Int24,        // 3 bytes a sample
  Int24In32,    // 24 significant bits in a 4-byte container, left-justified
  Int32,
  Float32,
};
std::string_view to_string(WavSampleFormat format);  // "8-bit integer", "16-bit integer", ... "32-bit float"

class WavSampleReader {
 public:
  // Reads the header. Fails as read_wav_info does, and with "unsupported sample format: ..." for anything but
  // the encodings of WavSampleFormat. A data chunk that the file does not hold in full is accepted here; the
  // read that reaches the file's end reports it.
  static Result<WavSampleReader> open(const std::filesystem::path& path);
  WavSampleReader(WavSampleReader&&) noexcept;
  WavSampleReader& operator=(WavSampleReader&&) noexcept;
  ~WavSampleReader();

  const WavInfo& info() const;
  WavSampleFormat format() const;
  // Samples (all channels) the data chunk declares; known before anything is read.
  std::uint64_t total_samples() const;
  std::uint64_t samples_read() const;

  // Reads the next samples, interleaved as stored, into `out`: the count read, 0 once every declared sample was
  // read. Integer formats only; values keep their own range (8-bit: -128..127, 24-bit: -2^23..2^23-1). Fails
  // for a float file, on an OS error, and with "data chunk ends after sample {n} of {total}" when the file
  // stops short of what the header declared.
  Result<std::size_t> read_int(std::span<std::int32_t> out);
  // As read_int, for Float32 files only.
  Result<std::size_t> read_float(std::span<float> out);

 private:
  struct Impl;
  explicit WavSampleReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlix::audio
