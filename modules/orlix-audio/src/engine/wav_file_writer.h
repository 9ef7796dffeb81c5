// Appends 16-bit PCM to an open WAV file and rewrites its two size fields on request. Samples go straight to
// the file (no buffering beyond one conversion buffer that is reused), so whatever was handed over is on its
// way to disk when the call returns. Used only by the durable writer's thread.
#pragma once

#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/result.h"

namespace orlix::audio {

class WavFileWriter {
 public:
  // Writes the header (both sizes 0) in one write at the file's current position, which must be 0.
  // Fails with the OS error text, or when the format has no channels.
  static Result<WavFileWriter> open(UniqueFd file, WavFormat format);

  // Converts to little-endian in pieces of at most 65,536 samples and writes each piece completely.
  std::error_code write_samples(std::span<const std::int16_t> samples);
  // `count` zero samples, written from the shared zero buffer in pieces of at most 8,192.
  std::error_code write_silence(std::uint64_t count);

  // Writes the RIFF and data sizes in place; the file position is untouched. Fails with the OS error text, or
  // with "The number of samples written is not a multiple of the number of channels." (the fields are written
  // all the same).
  Status rewrite_sizes();
  // Closes the handle; unless already finalized the sizes are rewritten first, ignoring failures.
  void close();
  void mark_finalized() { finalized_ = true; }

  std::uint32_t data_bytes() const { return data_bytes_; }
  std::uint64_t samples_written() const { return data_bytes_ / 2; }
  const WavFormat& format() const { return format_; }
  int fd() const { return file_.get(); }

  static constexpr std::size_t kConversionPieceSamples = 65536;
  static constexpr std::size_t kSilencePieceSamples = 8192;

 private:
  WavFileWriter(UniqueFd file, WavFormat format) : file_(std::move(file)), format_(format) {}

  UniqueFd file_;
  WavFormat format_;
  std::uint32_t data_bytes_ = 0;
  bool finalized_ = false;
  std::vector<std::uint8_t> conversion_;
};

}  // namespace orlix::audio
