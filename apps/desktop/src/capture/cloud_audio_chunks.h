// Cutting a recording into uploads the backend accepts: at most 2 hours (7,200,000 ms) and an estimated
// 900 MiB (a WAV counts 8,500 bytes per started second) each. A recording that fits is sent as it is; a
// longer 16-bit WAV is split into consecutive private temporary WAVs ("orlix_cloud_chunk_{uuid}_{n}.wav" in
// the system temporary folder, mode 0600), each ending on a frame boundary; a longer file of another kind is
// sent whole, with a warning.
//   auto chunks = prepare_cloud_audio_chunks(wav_path, duration_ms);      // on the blocking pool
//   if (!chunks) return chunks.error();                                  // then fall back to local transcription
//   for (const CloudAudioChunk& c : *chunks) { upload(c.path); offset += c.duration_ms; }
// Chunk files are deleted when their CloudAudioChunk goes; the recording itself never is. Streams the
// samples, one chunk file open at a time, so memory does not grow with the recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orlix/core/expected.h"

namespace orlix::capture {

inline constexpr std::uint64_t kSingleUploadMaxDurationMs = 7'200'000;
inline constexpr std::uint64_t kSingleUploadMaxBytes = 943'718'400;
inline constexpr std::uint64_t kEstimatedWavBytesPerSecond = 8'500;

// One upload unit. A temporary one deletes its file when dropped (a missing file is no error; another failure
// is logged at debug level). Move-only.
class CloudAudioChunk {
 public:
  CloudAudioChunk(std::filesystem::path path, std::uint64_t duration_ms, bool temporary)
      : path(std::move(path)), duration_ms(duration_ms), temporary(temporary) {}
  CloudAudioChunk(CloudAudioChunk&& other) noexcept;
  CloudAudioChunk& operator=(CloudAudioChunk&& other) noexcept;
  CloudAudioChunk(const CloudAudioChunk&) = delete;
  CloudAudioChunk& operator=(const CloudAudioChunk&) = delete;
  ~CloudAudioChunk();

  std::filesystem::path path;
  std::uint64_t duration_ms = 0;  // the time offset of the next chunk when results are merged
  bool temporary = false;
};

// A temporary audio file (the merged audio of a re-transcription), deleted when the guard goes. Move-only.
class TemporaryAudioPath {
 public:
  explicit TemporaryAudioPath(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryAudioPath(TemporaryAudioPath&& other) noexcept;
  TemporaryAudioPath& operator=(TemporaryAudioPath&& other) noexcept;
  TemporaryAudioPath(const TemporaryAudioPath&) = delete;
  TemporaryAudioPath& operator=(const TemporaryAudioPath&) = delete;
  ~TemporaryAudioPath();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The uploads of the recording at `path` lasting `duration_ms` (0 counts as 1 ms for the sizing); at least one.
// Fails with an error text ("Unsupported WAV format for cloud chunking (expected 16-bit PCM): {path}", ...);
// a failure leaves no temporary file behind. Blocks on file I/O.
Expected<std::vector<CloudAudioChunk>, std::string> prepare_cloud_audio_chunks(const std::filesystem::path& path,
                                                                               std::uint64_t duration_ms);

}  // namespace orlix::capture
