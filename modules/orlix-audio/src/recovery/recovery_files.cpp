/*
 * Holds the file operations the recovery steps share: building names from a stem and a suffix,
 * publishing a manifest, moving without overwriting, setting invalid sidecars aside and finding
 * the WAV that belongs to a sidecar. A manifest is written and synced under a temporary name and
 * then moved to its final one, so readers of the final name do not meet a half-written file. The
 * stem is what ties a recording to its sidecars, so the functions that add and strip suffixes have
 * to agree.
 */
#include "orlix/audio/recovery/recovery_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/log.h"
#include "orlix/core/uuid.h"
#include "recovery/recovery_io_failure.h"
#include "recovery/recovery_log.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

namespace {

std::optional<std::string> read_small_file(const std::filesystem::path& p) {
  std::error_code ec;
  const auto status = file_status(p, true, ec);
  if (!status || !status->regular || status->size > kMaxRecoveryFileBytes) return std::nullopt;
  UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string bytes;
  // Asks for one byte more than the limit so that growth after the size check shows: with a limit
  // of 100, a file now 150 bytes long yields 101 and is refused instead of being cut short.
  if (read_up_to(fd.get(), kMaxRecoveryFileBytes + 1, bytes) || bytes.size() > kMaxRecoveryFileBytes) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

// Joins the parts without checking them. The stem must not start with a slash, because joining an
// absolute path would discard dir.
std::filesystem::path recovery_file_path(const std::filesystem::path& dir, std::string_view stem,
                                         std::string_view suffix) {
  std::string name(stem);
  name += suffix;
  return dir / name;
}

// Fails if a finalized manifest for this stem exists, leaving that one unchanged. The recordings
// directory gets its recovery subdirectory on demand.
Result<std::filesystem::path> publish_recovery_manifest(const std::filesystem::path& recordings_dir,
                                                        const ShutdownRecoveryManifest& manifest) {
  const std::string bytes = json_write_shutdown_recovery_manifest(manifest);
  const std::string_view name = manifest.audio_file_name;
  if (!name.ends_with(".wav")) return error::Error::io_message("Recovered audio filename has no WAV suffix");
  const std::string_view stem = name.substr(0, name.size() - 4);

  const std::filesystem::path dir = recordings_dir / kRecoveryDirName;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return recovery_io_failure("Failed to create recovery directory", ec);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) return recovery_io_failure("Failed to secure recovery directory", ec);

  const std::filesystem::path target = recovery_file_path(dir, stem, kFinalizedSuffix);
  const std::filesystem::path temporary = recovery_file_path(dir, stem, kTemporarySuffix);
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return recovery_io_failure("Failed to create recovery manifest", last_os_error());
  if (auto e = lock_exclusive(fd.get(), true)) return recovery_io_failure("Failed to lock recovery manifest", e);
  if (auto e = write_all(fd.get(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    return recovery_io_failure("Failed to write recovery manifest", e);
  }
  // Must precede the rename; otherwise a power loss could leave the final name pointing at content
  // that was not yet on disk.
  if (auto e = full_sync(fd.get())) return recovery_io_failure("Failed to sync recovery manifest", e);
  if (auto e = rename_no_replace(temporary, target)) return recovery_io_failure("Failed to publish recovery manifest", e);
  // The manifest is already visible under its final name, so a failure here is logged and the path
  // still returned.
  if (auto e = sync_directory(dir)) {
    log::warn(kRecoveryLogTarget, "Failed to sync recovery directory metadata error={}", os_error_text(e));
  }
  return target;
}

// Links and then unlinks because a plain rename would silently replace an existing target. Both
// paths must be on one file system that supports hard links. For a moment both names exist; if the
// old one cannot be removed, the new one is taken back and the first error is returned.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return last_os_error();
  if (::unlink(from.c_str()) != 0) {
    const std::error_code first = last_os_error();
    ::unlink(to.c_str());
    return first;
  }
  return {};
}

void quarantine_invalid_recovery(const std::filesystem::path& path, const time::Clock& clock) {
  const auto name = utf8_file_name(path);
  if (name) {
    std::string quarantined = *name;
    quarantined += kQuarantineMarker;
    // A fresh identifier keeps quarantined names apart, which matters because std::rename replaces
    // an existing target on Linux.
    quarantined += uuid::V7Generator(clock).next();
    const std::filesystem::path target = path.parent_path() / quarantined;
    if (std::rename(path.c_str(), target.c_str()) == 0) {
      log::warn(kRecoveryLogTarget, "Quarantined invalid recovery sidecar; audio was retained manifest_path={}",
                target.string());
      return;
    }
  }
  log::warn(kRecoveryLogTarget, "Invalid recovery sidecar could not be quarantined; audio was retained manifest_path={}",
            path.string());
}

// Gives false when either file is missing, oversized or unreadable, so return_claim deletes a
// claim just when both contents were read and match.
bool recovery_files_identical(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = read_small_file(a);
  if (!first) return false;
  const auto second = read_small_file(b);
  return second && *first == *second;
}

std::optional<std::filesystem::path> paired_recovery_audio_path(const std::filesystem::path& recordings_dir,
                                                                const std::filesystem::path& sidecar) {
  const auto name = utf8_file_name(sidecar);
  if (!name) return std::nullopt;
  std::string_view stem = *name;
  // Removed first, since .tmp follows the other suffix: recording_7 plus kClaimSuffix plus .tmp
  // leads to recording_7.wav.
  if (stem.ends_with(".tmp")) stem.remove_suffix(4);
  if (stem.ends_with(kClaimSuffix)) {
    stem.remove_suffix(kClaimSuffix.size());
  } else if (stem.ends_with(kFinalizedSuffix)) {
    stem.remove_suffix(kFinalizedSuffix.size());
  } else {
    return std::nullopt;
  }
  // The prefix is exactly 10 characters long, so a bare recording_ still passes and gives
  // recording_.wav. A separator is refused because the result must lie directly in recordings_dir.
  if (stem.size() < 10 || !stem.starts_with("recording_") || stem.find_first_of("/\\") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string wav(stem);
  wav += ".wav";
  return recordings_dir / wav;
}

bool is_plain_recovery_wav_name(std::string_view audio_file_name) {
  if (audio_file_name.size() < 10 || !is_recovery_wav_name(audio_file_name)) return false;
  // Holds just for a name without a directory part: for a/recording_7.wav, filename() gives
  // recording_7.wav, which differs from the input.
  return std::filesystem::path(audio_file_name).filename().string() == audio_file_name;
}

}  // namespace orlix::audio
