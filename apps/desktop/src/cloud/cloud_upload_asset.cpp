/*
 * Chooses the file a transcription uploads. A WAV that is large or long enough is encoded into a
 * private temporary copy, and other files pass through untouched. When encoding fails, the source
 * itself is used if its size allows. The returned asset carries both the path and the duty to
 * delete, so the copy's lifetime follows the object through moves and early returns.
 */
#include "cloud/cloud_upload_asset.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "cloud/cloud_client.h"
#include "cloud/cloud_request_support.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/uuid.h"

namespace orlix::cloud {
namespace {

constexpr std::uint64_t kTranscodeMinBytes = 8ull * 1024 * 1024;
constexpr std::uint64_t kTranscodeMinDurationMs = 60'000;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

PreparedCloudUploadAsset::~PreparedCloudUploadAsset() {
  // False for the caller's own recording and for a moved-from asset, so just the last owner
  // deletes the copy.
  if (!remove_on_drop_) return;
  std::error_code ec;
  // remove also returns false, with `ec` clear, when there was nothing to delete; hence the test
  // of `ec`. This overload reports errors through `ec` instead of throwing out of the destructor.
  if (!std::filesystem::remove(path_, ec) && ec && ec != std::errc::no_such_file_or_directory) {
    log::warn(kCloudTarget, "Failed to remove temporary cloud upload asset error={}", ec.message());
  }
}

bool should_transcode_wav_for_cloud(std::string_view base_url, const std::filesystem::path& path,
                                    std::uint64_t size_bytes, std::optional<std::uint64_t> duration_ms) {
  const std::string base = ascii_lower(base_url);
  if (base.find("localhost") != std::string::npos || base.find("127.0.0.1") != std::string::npos) return false;
  // The extension after the last dot of the file name; a leading dot alone does not start one.
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!text::utf8::is_valid(extension) || extension.size() != 3 || ascii_lower(extension) != "wav") return false;
  // Either limit is enough: a 5 MiB file of 60,000 ms qualifies, while 5 MiB with an unknown
  // duration does not.
  return size_bytes >= kTranscodeMinBytes || (duration_ms && *duration_ms >= kTranscodeMinDurationMs);
}

std::filesystem::path staged_ogg_opus_path(const std::filesystem::path& source) {
  std::string stem = "audio";
  if (source.has_filename()) {
    const std::string candidate = source.stem().string();
    const bool blank = candidate.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
    if (text::utf8::is_valid(candidate) && !blank) stem = candidate;
  }
  // The random UUID keeps two uploads of the same recording from sharing a path.
  return std::filesystem::temp_directory_path() / fmt::format("orlix-cloud-upload-{}-{}.ogg", stem, uuid::new_v4());
}

std::optional<CloudError> create_private_temp_placeholder(const std::filesystem::path& path) {
  // O_EXCL refuses a path that already exists, even as a symbolic link, so the encoder later
  // writes into a file created here. Giving the mode at creation leaves no moment with wider
  // permissions.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return CloudError::network("Failed to create private audio temp: " +
                               std::error_code(errno, std::generic_category()).message());
  }
  ::close(fd);
  return std::nullopt;
}

Expected<PreparedCloudUploadAsset, CloudError> CloudClient::prepare_transcribe_upload_asset(
    const std::filesystem::path& audio_path, std::uint64_t size_bytes, std::optional<std::uint64_t> duration_ms,
    std::stop_token stop) const {
  if (!should_transcode_wav_for_cloud(base_url_, audio_path, size_bytes, duration_ms)) {
    return PreparedCloudUploadAsset(audio_path, false);
  }
  const auto staged = staged_ogg_opus_path(audio_path);
  // The transcode owns the copy from its creation: any failure below deletes it with the asset.
  auto transcode = [&]() -> Expected<PreparedCloudUploadAsset, CloudError> {
    if (auto failed = create_private_temp_placeholder(staged)) return *failed;
    // Built after the placeholder succeeds, so a file that was already at the path is not deleted,
    // and before encoding, so a half-written copy is.
    PreparedCloudUploadAsset asset(staged, true);
    if (auto failed = encode_wav_to_ogg_opus(audio_path, staged, stop)) return *failed;
    return asset;
  };
  auto asset = transcode();
  if (!asset) {
    // A caller that stopped waiting wants no upload at all.
    if (stop.stop_requested()) return asset.error();
    // A source of exactly 95 MiB may still go up as it is; one byte more returns the transcode
    // error.
    if (size_bytes > kMaxUntranscodedUploadBytes) return asset.error();
    log::warn(kCloudTarget, "Opus upload transcode failed; falling back to original audio size_bytes={} error={}",
              size_bytes, asset.error().to_string());
    return PreparedCloudUploadAsset(audio_path, false);
  }
  std::error_code ec;
  const auto upload_bytes = std::filesystem::file_size(asset->path(), ec);
  // Returning here destroys the asset and with it the finished copy.
  if (ec) return CloudError::network("Failed to stat Ogg/Opus upload: " + ec.message());
  log::info(kCloudTarget,
            "Prepared compressed Ogg/Opus asset for cloud upload source_bytes={} upload_bytes={} duration_ms={} "
            "bitrate_bps={}",
            size_bytes, upload_bytes, duration_ms.value_or(0), kOggOpusBitrate);
  return asset;
}

}  // namespace orlix::cloud
