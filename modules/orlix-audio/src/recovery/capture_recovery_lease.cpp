/*
 * Protects a running capture with a small manifest that stays open and locked for as long as the
 * lease holds its file. The lease starts with an InFlight manifest synced to disk and ends in one
 * of three ways: discarding deletes the manifest, releasing unlocks it but leaves it for a later
 * promotion, and a finished capture publishes a Finalized manifest before the in-flight one is
 * removed. A process crash in the middle of that last step leaves at least one of the two on disk.
 */
#include "orlix/audio/recovery/capture_recovery_lease.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/recovery/recovery_manifest.h"
#include "orlix/core/log.h"
#include "recovery/recovery_io_failure.h"
#include "recovery/recovery_log.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

// The single route by which the free functions here build a lease and take the descriptor out of
// it. Taking the file leaves the lease's paths and context usable, which the cleanup code relies
// on.
struct CaptureRecoveryLeaseAccess {
  static CaptureRecoveryLease make(RecoveryContext context, std::filesystem::path wav, std::filesystem::path inflight,
                                   UniqueFd file) {
    return CaptureRecoveryLease(std::move(context), std::move(wav), std::move(inflight), std::move(file));
  }
  static UniqueFd take_file(CaptureRecoveryLease& lease) { return std::move(lease.file_); }
};

namespace {

// Unlocking first keeps the lock from outliving this lease in a descriptor that was duplicated elsewhere.
void unlock_and_close(UniqueFd file) {
  if (!file) return;
  (void)unlock(file.get());
  file.reset();
}

void remove_inflight(const CaptureRecoveryLease& lease) {
  if (::unlink(lease.inflight_path().c_str()) != 0 && errno != ENOENT) {
    log::warn(kRecoveryLogTarget, "Failed to discard recovery lease after capture start failure error={} recovery_path={}",
              os_error_text(last_os_error()), lease.inflight_path().string());
  }
}

}  // namespace

Result<CaptureRecoveryLease> begin_capture_recovery(const std::filesystem::path& wav_path, RecoveryContext context) {
  const auto name = utf8_file_name(wav_path);
  if (!name || !is_recovery_wav_name(*name)) {
    return error::Error::io_message("Prepared audio path has an invalid filename");
  }
  // Drops the four bytes of the extension, so recording_7.wav gives the stem recording_7; the name
  // check above has to guarantee that ending.
  const std::string stem = name->substr(0, name->size() - 4);
  const std::filesystem::path parent = wav_path.parent_path();
  if (parent.empty()) return error::Error::io_message("Prepared audio path has no parent directory");

  const std::filesystem::path dir = parent / kRecoveryDirName;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return recovery_io_failure("Failed to create recovery directory", ec);
  // Replaces the mode even when the directory existed before, so it ends up open to its owner
  // alone.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) return recovery_io_failure("Failed to secure recovery directory", ec);

  // Duration and file size are not set, because neither is known until the capture ends.
  ShutdownRecoveryManifest manifest;
  manifest.version = ShutdownRecoveryManifest::kVersion;
  manifest.state = RecoveryManifestState::InFlight;
  manifest.owner_key = context.owner_key;
  manifest.source = context.source;
  manifest.audio_file_name = *name;
  manifest.captured_at = context.captured_at;
  const std::string bytes = json_write_shutdown_recovery_manifest(manifest);

  std::filesystem::path inflight = recovery_file_path(dir, stem, kInFlightSuffix);
  // O_EXCL makes a second lease for the same stem fail here instead of overwriting the first one's
  // manifest.
  UniqueFd file(::open(inflight.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file) return recovery_io_failure("Failed to create in-flight recovery manifest", last_os_error());
  if (auto e = lock_exclusive(file.get(), true)) return recovery_io_failure("Failed to lock in-flight recovery manifest", e);
  if (auto e = write_all(file.get(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    return recovery_io_failure("Failed to write in-flight recovery manifest", e);
  }
  if (auto e = full_sync(file.get())) return recovery_io_failure("Failed to persist in-flight recovery manifest", e);
  // Syncing the file does not make its new directory entry durable; without this step a power loss
  // could drop the name and with it the manifest.
  if (auto e = sync_directory(dir)) return recovery_io_failure("Failed to persist recovery directory metadata", e);
  return CaptureRecoveryLeaseAccess::make(std::move(context), wav_path, std::move(inflight), std::move(file));
}

// Consumes the lease and removes its manifest. A failed removal is just logged, and the WAV itself
// is not touched.
void discard_capture_recovery(CaptureRecoveryLease lease) {
  unlock_and_close(CaptureRecoveryLeaseAccess::take_file(lease));
  remove_inflight(lease);
}

// Keeps the manifest on disk but gives up the lock, since promotion skips a sidecar that is still
// locked.
void release_capture_recovery(CaptureRecoveryLease lease) {
  unlock_and_close(CaptureRecoveryLeaseAccess::take_file(lease));
  log::warn(kRecoveryLogTarget,
            "Released failed capture for startup recovery; audio and sidecar were retained recovery_path={} audio_path={}",
            lease.inflight_path().string(), lease.wav_path().string());
}

// Publishes first and cleans up afterwards. An error before publication leaves the lease holding
// its file and lock; after it the finalized manifest is in place, so trouble with unlocking,
// deleting or syncing is logged and the call still succeeds. If the process stops in between,
// promotion finds both manifests and matches them by owner and audio file name.
Result<std::filesystem::path> write_shutdown_recovery_manifest(const FinishedCapture& finished,
                                                               CaptureRecoveryLease& lease) {
  if (finished.wav_path != lease.wav_path()) {
    return error::Error::io_message("Finalized WAV does not match its in-flight recovery lease");
  }
  const auto name = utf8_file_name(finished.wav_path);
  if (!name || !is_recovery_wav_name(*name)) {
    return error::Error::io_message("Recovered audio path has an invalid filename");
  }
  std::error_code ec;
  const auto status = file_status(finished.wav_path, true, ec);
  if (!status) return recovery_io_failure("Failed to inspect recovered audio", ec);

  ShutdownRecoveryManifest manifest;
  manifest.version = ShutdownRecoveryManifest::kVersion;
  manifest.state = RecoveryManifestState::Finalized;
  manifest.owner_key = lease.context().owner_key;
  manifest.source = lease.context().source;
  manifest.audio_file_name = *name;
  manifest.duration_ms = finished.duration_ms;
  // Measured on disk, because validate_recovered_wav later demands an exact match with the WAV's
  // size.
  manifest.file_size_bytes = status->size;
  manifest.captured_at = lease.context().captured_at;

  const std::filesystem::path parent = finished.wav_path.parent_path();
  if (parent.empty()) return error::Error::io_message("Recovered audio path has no parent directory");
  auto published = publish_recovery_manifest(parent, manifest);
  if (!published) return std::move(published).error();

  // From here on the lease no longer owns a descriptor; the test below covers a lease whose file
  // was already taken.
  UniqueFd file = CaptureRecoveryLeaseAccess::take_file(lease);
  if (file) {
    if (auto e = unlock(file.get())) {
      log::warn(kRecoveryLogTarget, "Failed to unlock in-flight recovery lease error={}", os_error_text(e));
    }
    file.reset();
  }
  if (::unlink(lease.inflight_path().c_str()) != 0 && errno != ENOENT) {
    log::warn(kRecoveryLogTarget, "Final recovery published but in-flight lease cleanup was deferred error={} recovery_path={}",
              os_error_text(last_os_error()), lease.inflight_path().string());
  }
  if (auto e = sync_directory(parent / kRecoveryDirName)) {
    log::warn(kRecoveryLogTarget, "Failed to sync recovery directory metadata error={}", os_error_text(e));
  }
  return published;
}

}  // namespace orlix::audio
