// The recovery lease of a running capture: its in-flight sidecar, created before the first sample and held
// open with an exclusive flock for as long as the capture runs. The lock is how another process (or the next
// start) tells a live capture from one whose process died; the kernel drops it when the process ends.
//
//   auto lease = begin_capture_recovery(prepared.path(), std::move(context));  // fail the start on error
//   ... capture ...
//   stop:   auto sidecar = write_shutdown_recovery_manifest({wav_path, duration_ms}, *lease);
//           on failure the lease keeps its in-flight sidecar, which the next start promotes
//   cancel: discard_capture_recovery(std::move(*lease));
//   finalizing the WAV failed: release_capture_recovery(std::move(*lease));   // both files stay
//
// All of these run on the audio thread, one capture at a time. Errors are IO messages with the texts given.
// Dropping a lease closes its file (ending the lock) and deletes nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "orlix/audio/unique_fd.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"

namespace orlix::audio {

// Who made a capture and when, validated by the audio service before the capture starts: an owner key that
// is not blank (at most 512 bytes), a source label of 1 to 64 bytes, the UTC time the capture was accepted.
struct RecoveryContext {
  std::string owner_key;
  std::string source;
  time::Timestamp captured_at;
};

class CaptureRecoveryLease {
 public:
  CaptureRecoveryLease(CaptureRecoveryLease&&) noexcept = default;
  CaptureRecoveryLease& operator=(CaptureRecoveryLease&&) noexcept = default;

  const RecoveryContext& context() const { return context_; }
  const std::filesystem::path& wav_path() const { return wav_path_; }
  const std::filesystem::path& inflight_path() const { return inflight_path_; }
  // Whether the lease still holds its open, locked sidecar.
  bool holds_file() const { return file_.valid(); }

 private:
  friend struct CaptureRecoveryLeaseAccess;
  CaptureRecoveryLease(RecoveryContext context, std::filesystem::path wav_path, std::filesystem::path inflight_path,
                       UniqueFd file)
      : context_(std::move(context)),
        wav_path_(std::move(wav_path)),
        inflight_path_(std::move(inflight_path)),
        file_(std::move(file)) {}

  RecoveryContext context_;
  std::filesystem::path wav_path_;
  std::filesystem::path inflight_path_;
  UniqueFd file_;
};

// The result of stopping a capture and closing its WAV file.
struct FinishedCapture {
  std::filesystem::path wav_path;
  std::uint64_t duration_ms = 0;
};

// Creates the ".recovery" folder (0700) beside the reserved WAV and the in-flight sidecar in it (exclusively,
// 0600, version 2, state inFlight, duration and size 0), locks it, writes and syncs it, and syncs the folder.
// Errors: "Prepared audio path has an invalid filename", "Prepared audio path has no parent directory",
// "Failed to create recovery directory: {}", "Failed to secure recovery directory: {}", "Failed to create
// in-flight recovery manifest: {}" (also when it exists already), "Failed to lock in-flight recovery
// manifest: {}", "Failed to write in-flight recovery manifest: {}", "Failed to persist in-flight recovery
// manifest: {}", "Failed to persist recovery directory metadata: {}". After a failure past creation the
// sidecar stays, unlocked, for the next start-up recovery.
Result<CaptureRecoveryLease> begin_capture_recovery(const std::filesystem::path& wav_path, RecoveryContext context);

// The capture start failed or the capture was cancelled: unlocks, closes and deletes the in-flight sidecar
// (a failed deletion is only logged). The WAV is not touched.
void discard_capture_recovery(CaptureRecoveryLease lease);

// Finalizing the WAV failed: unlocks and closes, keeping the WAV and the in-flight sidecar for the next start.
void release_capture_recovery(CaptureRecoveryLease lease);

// Publishes the finalized sidecar for the closed WAV (publish_recovery_manifest), then retires the lease:
// unlocks and closes its file and deletes the in-flight sidecar (failures there are only logged). Returns the
// finalized sidecar's path. Errors, leaving the lease untouched: "Finalized WAV does not match its in-flight
// recovery lease", "Recovered audio path has an invalid filename", "Failed to inspect recovered audio: {}",
// "Recovered audio path has no parent directory", and those of publish_recovery_manifest.
Result<std::filesystem::path> write_shutdown_recovery_manifest(const FinishedCapture& finished,
                                                               CaptureRecoveryLease& lease);

}  // namespace orlix::audio
