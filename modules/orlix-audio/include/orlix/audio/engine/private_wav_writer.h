// Writes a new 16-bit PCM WAV file that only its owner can read: created exclusively (it fails when the name
// exists) with mode 0600, samples gathered in an 8 KiB buffer, the header's sizes written by finish(). For
// temporary audio made from a recording (upload chunks, merged clips); recordings themselves go through the
// durable writer.
//   auto wav = PrivateWavWriter::create(std::filesystem::temp_directory_path() / name, {.channels = 2});
//   if (!wav) return wav.error();
//   for (auto s : samples) if (auto w = wav->write_sample(s); !w) return w.error();
//   if (auto done = wav->finish(); !done) return done.error();
// A writer dropped without finish() leaves its file as it is (sizes unwritten): the caller deletes it.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "orlix/audio/engine/wav_header.h"
#include "orlix/core/result.h"

namespace orlix::audio {

class PrivateWavWriter {
 public:
  static constexpr std::size_t kBufferBytes = 8192;

  // Creates the file and writes a provisional header. Fails with the OS error text ("File exists (os error
  // 17)", ...) or when the format has no channels.
  static Result<PrivateWavWriter> create(const std::filesystem::path& path, WavFormat format);
  PrivateWavWriter(PrivateWavWriter&&) noexcept;
  PrivateWavWriter& operator=(PrivateWavWriter&&) noexcept;
  ~PrivateWavWriter();

  // Buffers the sample; writes the buffer when it is full. Fails with the OS error text.
  Status write_sample(std::int16_t sample);
  Status write_samples(std::span<const std::int16_t> samples);
  // Writes what is buffered and the header's sizes, then closes the file. Fails with the OS error text, or
  // when the samples do not fill whole frames.
  Status finish();

  std::uint64_t samples_written() const;

 private:
  struct Impl;
  explicit PrivateWavWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlix::audio
