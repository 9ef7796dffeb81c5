// The file that one cloud transcription uploads: the caller's own recording, or a private Ogg Opus copy of a
// long WAV (mono, 48 kHz, 64 kbit/s) that lives exactly as long as the asset and is deleted with it, on every
// path out of the transcription. Backends reached as "localhost" or "127.0.0.1" always get the source file.
//   auto asset = client.prepare_transcribe_upload_asset(path, size, duration_ms, stop);
//   if (asset) upload(asset->path());          // the copy is removed when `asset` goes
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>

#include "cloud/cloud_error.h"

namespace orlix::cloud {

inline constexpr std::uint32_t kOggOpusBitrate = 64000;
// A failed transcode of a source larger than this is an error; smaller sources are uploaded as they are.
inline constexpr std::uint64_t kMaxUntranscodedUploadBytes = 95ull * 1024 * 1024;

class PreparedCloudUploadAsset {
 public:
  PreparedCloudUploadAsset(std::filesystem::path path, bool remove_on_drop)
      : path_(std::move(path)), remove_on_drop_(remove_on_drop) {}
  PreparedCloudUploadAsset(PreparedCloudUploadAsset&& other) noexcept
      : path_(std::move(other.path_)), remove_on_drop_(std::exchange(other.remove_on_drop_, false)) {}
  PreparedCloudUploadAsset& operator=(PreparedCloudUploadAsset&&) = delete;
  PreparedCloudUploadAsset(const PreparedCloudUploadAsset&) = delete;
  // Deletes a temporary copy; one already gone is fine, any other failure is a warning
  // ("Failed to remove temporary cloud upload asset").
  ~PreparedCloudUploadAsset();

  const std::filesystem::path& path() const { return path_; }
  bool remove_on_drop() const { return remove_on_drop_; }

 private:
  std::filesystem::path path_;
  bool remove_on_drop_;
};

// True when a file should travel as Ogg Opus: the base URL (ASCII case ignored) names neither "localhost" nor
// "127.0.0.1", the file's extension is "wav" in any case, and it is at least 8 MiB or at least 60 s long.
bool should_transcode_wav_for_cloud(std::string_view base_url, const std::filesystem::path& path,
                                    std::uint64_t size_bytes, std::optional<std::uint64_t> duration_ms);

// The temporary folder joined with "orlix-cloud-upload-{stem}-{uuid v4}.ogg"; the stem is "audio" when the
// source has no file name, a stem that is not UTF-8, or a blank one.
std::filesystem::path staged_ogg_opus_path(const std::filesystem::path& source);

// Creates an empty file at `path`, only when none exists, readable by its owner alone (0600). Network
// "Failed to create private audio temp: {}" otherwise.
std::optional<CloudError> create_private_temp_placeholder(const std::filesystem::path& path);

// Encodes a 16-bit PCM WAV as mono 48 kHz Ogg Opus into `destination` (truncated; its permissions kept),
// reading and encoding 16,384 samples at a time. Every failure is Network with the texts of the upload
// preparation ("Unsupported WAV format for Ogg/Opus upload: {path}", ...); a stop ends it with "Cancelled".
// Blocks until done.
std::optional<CloudError> encode_wav_to_ogg_opus(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination, std::stop_token stop = {});

}  // namespace orlix::cloud
