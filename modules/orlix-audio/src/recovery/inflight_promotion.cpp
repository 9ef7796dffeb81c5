/*
 * Turns in-flight manifests left by interrupted captures into finalized ones. For each sidecar it
 * takes the lock, checks the manifest, looks at the WAV it names, repairs that WAV and publishes a
 * finalized manifest with the repaired duration and size, then deletes the sidecar. Sidecars that
 * are locked or have vanished are left alone, invalid ones are quarantined, and those whose
 * recording is missing or empty are dropped. The sidecar outlives publication, so a pass that
 * stops halfway can be taken up by the next one.
 */
#include "orlix/audio/recovery/inflight_promotion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/recovery/recovery_manifest.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/log.h"
#include "recovery/error_text.h"
#include "recovery/recovery_io_failure.h"
#include "recovery/recovery_listing.h"
#include "recovery/recovery_log.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

namespace {

// One in-flight sidecar, held open and locked in `file` until it is published, discarded or quarantined.
class Promotion {
 public:
  Promotion(const std::filesystem::path& recordings_dir, const std::filesystem::path& recovery_dir,
            std::filesystem::path inflight, const time::Clock& clock)
      : recordings_dir_(recordings_dir), recovery_dir_(recovery_dir), inflight_(std::move(inflight)), clock_(clock) {}

  // Returns ok for each sidecar that was handled or deliberately left alone, quarantine included.
  // An error means the outcome is unsettled and ends the caller's whole pass.
  Status run() {
    // Opens without O_CREAT, so a sidecar that vanished after the listing is not created again;
    // that case ends quietly below.
    file_.reset(::open(inflight_.c_str(), O_RDWR | O_CLOEXEC));
    if (!file_) {
      const std::error_code ec = last_os_error();
      if (ec != std::errc::no_such_file_or_directory) {
        log::warn(kRecoveryLogTarget, "Failed to inspect in-flight recovery error={} recovery_path={}",
                  os_error_text(ec), inflight_.string());
      }
      return ok();
    }
    if (auto ec = lock_exclusive(file_.get(), false)) {
      // Somebody holds the lock: the capture is still running.
      if (ec != std::errc::resource_unavailable_try_again) {
        log::warn(kRecoveryLogTarget, "Failed to acquire in-flight recovery lease error={} recovery_path={}",
                  os_error_text(ec), inflight_.string());
      }
      return ok();
    }

    std::error_code ec;
    const auto status = file_status(inflight_, false, ec);
    if (!status) return recovery_io_failure("Failed to inspect in-flight recovery", ec);
    // An empty or oversized file cannot be a usable manifest, so it is set aside before anything
    // is read.
    if (!status->regular || status->size == 0 || status->size > kMaxRecoveryFileBytes) return quarantine();
    if (::lseek(file_.get(), 0, SEEK_SET) != 0) return recovery_io_failure("Failed to rewind in-flight recovery", last_os_error());
    std::string bytes;
    if (auto e = read_up_to(file_.get(), kMaxRecoveryFileBytes + 1, bytes)) {
      return recovery_io_failure("Failed to read in-flight recovery", e);
    }

    auto parsed = json_read_shutdown_recovery_manifest(bytes);
    // The state must be InFlight, since a finalized manifest under this suffix is contradictory.
    // The name must be plain because it is joined to recordings_dir_ next, and a directory part
    // would lead elsewhere.
    if (!parsed || parsed->state != RecoveryManifestState::InFlight ||
        !recovery_manifest_identity_is_valid(*parsed, clock_.now()) ||
        !is_plain_recovery_wav_name(parsed->audio_file_name)) {
      return quarantine();
    }
    const ShutdownRecoveryManifest& inflight = *parsed;
    const std::filesystem::path wav = recordings_dir_ / inflight.audio_file_name;

    const auto wav_status = file_status(wav, false, ec);
    if (!wav_status) {
      // With no WAV there is nothing to recover, so the sidecar goes too. Other failures to
      // inspect the WAV keep the sidecar in quarantine.
      if (ec == std::errc::no_such_file_or_directory) {
        file_.reset();
        ::unlink(inflight_.c_str());
        return ok();
      }
      return quarantine();
    }
    if (!wav_status->regular) return quarantine();

    // A file no longer than the plain header holds no samples, so there is nothing to repair.
    if (wav_status->size <= kPlainWavHeaderBytes) return discard_empty(wav);

    // Has to come before the finalized manifest is built, because the duration and file length
    // recorded there are results of the repair.
    auto repaired = repair_interrupted_wav(wav);
    if (!repaired) {
      log::warn(kRecoveryLogTarget, "Could not repair interrupted WAV; audio retained error={} audio_path={}",
                log::untrusted(error_text(repaired.error())), wav.string());
      return quarantine();
    }

    // Starting from a copy keeps the owner, source, capture time and file name; the state,
    // version, duration and size are replaced.
    ShutdownRecoveryManifest finalized = inflight;
    finalized.state = RecoveryManifestState::Finalized;
    finalized.version = ShutdownRecoveryManifest::kVersion;
    finalized.duration_ms = repaired->duration_ms;
    finalized.file_size_bytes = repaired->file_length;
    const std::string_view stem = std::string_view(inflight.audio_file_name).substr(0, inflight.audio_file_name.size() - 4);
    const std::filesystem::path target = recovery_file_path(recovery_dir_, stem, kFinalizedSuffix);

    // A finalized manifest may already be there. It is not overwritten: one with the same owner
    // and audio file means just the sidecar is left to delete, a different one sends the sidecar
    // to quarantine, and an unreadable one is an error.
    if (file_status(target, true, ec)) {
      UniqueFd existing(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
      std::string existing_bytes;
      if (!existing) return recovery_io_failure("Failed to read final recovery", last_os_error());
      if (auto e = read_up_to(existing.get(), kMaxRecoveryFileBytes + 1, existing_bytes)) {
        return recovery_io_failure("Failed to read final recovery", e);
      }
      auto earlier = json_read_shutdown_recovery_manifest(existing_bytes);
      if (!earlier) {
        return error::Error::io_message(fmt::format("Final recovery manifest is invalid: {}", error_text(earlier.error())));
      }
      // The same owner and file: an earlier promotion published it and stopped before deleting the in-flight one.
      if (earlier->owner_key != inflight.owner_key || earlier->audio_file_name != inflight.audio_file_name) {
        return quarantine();
      }
    } else {
      auto published = publish_recovery_manifest(recordings_dir_, finalized);
      if (!published) return std::move(published).error();
    }

    (void)unlock(file_.get());
    file_.reset();
    // Deleted last: had the sidecar gone before publication, a crash in between would leave a WAV
    // that no manifest mentions.
    if (::unlink(inflight_.c_str()) != 0) {
      return recovery_io_failure("Failed to remove promoted in-flight recovery", last_os_error());
    }
    log::warn(kRecoveryLogTarget, "Recovered a hard-interrupted recording checkpoint duration_ms={} audio_path={}",
              repaired->duration_ms, wav.string());
    return ok();
  }

 private:
  // Closes the descriptor, moves the sidecar aside under a new name and reports ok, so one bad
  // file does not keep the rest from being promoted.
  Status quarantine() {
    file_.reset();
    quarantine_invalid_recovery(inflight_, clock_);
    return ok();
  }

  // Removes the WAV before its sidecar. If the process stops between the two, the next pass finds
  // a sidecar without a WAV and drops it. Failed deletions are logged and do not stop the pass.
  Status discard_empty(const std::filesystem::path& wav) {
    log::warn(kRecoveryLogTarget, "Discarding interrupted recording that contains no recoverable PCM audio_path={}",
              wav.string());
    if (::unlink(wav.c_str()) != 0) {
      log::warn(kRecoveryLogTarget, "Failed to remove empty interrupted WAV error={} audio_path={}",
                os_error_text(last_os_error()), wav.string());
    }
    (void)unlock(file_.get());
    file_.reset();
    if (::unlink(inflight_.c_str()) != 0) {
      log::warn(kRecoveryLogTarget, "Failed to remove empty in-flight recovery manifest error={} recovery_path={}",
                os_error_text(last_os_error()), inflight_.string());
    }
    return ok();
  }

  // The directories and the clock are references to the caller's objects and must outlive this
  // one; the sidecar path is owned.
  const std::filesystem::path& recordings_dir_;
  const std::filesystem::path& recovery_dir_;
  std::filesystem::path inflight_;
  const time::Clock& clock_;
  UniqueFd file_;
};

}  // namespace

// Stops at the first error and leaves later sidecars for another call. recovery_dir must be the
// kRecoveryDirName directory inside recordings_dir: run() looks for an earlier finalized manifest
// in the former, while publishing derives its directory from the latter.
Status promote_inflight_recoveries(const std::filesystem::path& recordings_dir,
                                   const std::filesystem::path& recovery_dir, const time::Clock& clock) {
  auto paths = list_recovery_files(recovery_dir, kInFlightSuffix, "Failed to scan in-flight recoveries");
  if (!paths) return std::move(paths).error();
  for (auto& path : *paths) {
    if (auto s = Promotion(recordings_dir, recovery_dir, std::move(path), clock).run(); !s) return s;
  }
  return ok();
}

}  // namespace orlix::audio
