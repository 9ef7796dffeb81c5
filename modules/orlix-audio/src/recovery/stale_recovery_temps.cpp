/*
 * Rescues sidecars that an interrupted process wrote in full but never renamed to their finalized
 * name. Each old enough temporary is locked, read and checked against its WAV, then renamed
 * without overwriting anything. Temporaries that are fresh, locked, incomplete or invalid stay
 * where they are, and most such cases count as success so that the sweep continues.
 */
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/recovery/shutdown_recovery.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/log.h"
#include "recovery/recovery_io_failure.h"
#include "recovery/recovery_listing.h"
#include "recovery/recovery_log.h"

namespace orlix::audio {

namespace {

// Whether the temporary holds a complete sidecar whose WAV checks out; absent means leave it where it is.
Result<std::optional<ShutdownRecoveryManifest>> complete_temporary(const std::filesystem::path& temporary,
                                                                   const std::filesystem::path& recovery_dir,
                                                                   std::string_view bytes, const time::Clock& clock) {
  using None = std::optional<ShutdownRecoveryManifest>;
  auto manifest = json_read_shutdown_recovery_manifest(bytes);
  // A half-written temporary fails to parse and lands here, as does one whose manifest is not in
  // the Finalized state.
  if (!manifest || manifest->state != RecoveryManifestState::Finalized ||
      !recovery_manifest_identity_is_valid(*manifest, clock.now())) {
    return None();
  }
  const std::filesystem::path recordings_dir = recovery_dir.parent_path();
  // A bare relative folder such as "pending" has an empty parent, which leaves no place to look
  // for the WAV. That is the caller's path at fault, not the temporary, hence an error instead of
  // an absent result.
  if (recordings_dir.empty()) return error::Error::io_message("Recovery directory has no recordings parent");
  if (!is_plain_recovery_wav_name(manifest->audio_file_name)) return None();
  const std::filesystem::path wav = recordings_dir / manifest->audio_file_name;
  // The temporary's own path must pair with the WAV its manifest names, so it cannot be published
  // on behalf of another recording.
  if (paired_recovery_audio_path(recordings_dir, temporary) != wav) return None();
  std::error_code ec;
  const auto wav_status = file_status(wav, false, ec);
  if (!wav_status || !wav_status->regular) return None();
  // The validation error is dropped on purpose of the result type: absent covers every reason to
  // leave the temporary alone.
  if (!validate_recovered_wav(wav, wav_status->size, *manifest)) return None();
  return None(std::move(*manifest));
}

// Handles one temporary. Ok covers both published and left alone; an error is kept for failures to
// inspect or read a file already locked, and it ends the whole sweep.
Status restore_one(const std::filesystem::path& temporary, const std::filesystem::path& recovery_dir,
                   const time::Clock& clock) {
  std::error_code ec;
  const auto status = file_status(temporary, true, ec);
  if (!status) return ok();
  const auto age = whole_seconds_between(status->modified, clock.now());
  // An age that cannot be worked out is treated like a young file: it may still be in the middle
  // of being written.
  if (!age || *age < kStaleTemporarySeconds) return ok();

  UniqueFd file(::open(temporary.c_str(), O_RDWR | O_CLOEXEC));
  if (!file) {
    ec = last_os_error();
    // A file that vanished since the listing was probably finished or removed by someone else, so
    // it is not worth a warning.
    if (ec != std::errc::no_such_file_or_directory) {
      log::warn(kRecoveryLogTarget, "Failed to inspect stale recovery temporary error={} recovery_path={}",
                os_error_text(ec), temporary.string());
    }
    return ok();
  }
  // A publisher still holding it is alive and will finish on its own.
  if (auto e = lock_exclusive(file.get(), false)) {
    if (e != std::errc::resource_unavailable_try_again) {
      log::warn(kRecoveryLogTarget, "Failed to acquire stale recovery temporary lease error={} recovery_path={}",
                os_error_text(e), temporary.string());
    }
    return ok();
  }
  // Looks again now that the lock is held, since a writer may have changed or moved the file after
  // the first look. An empty or oversized file cannot be a complete sidecar and is left.
  const auto own = file_status(temporary, false, ec);
  if (!own) return recovery_io_failure("Failed to inspect recovery temporary", ec);
  if (!own->regular || own->size == 0 || own->size > kMaxRecoveryFileBytes) return ok();
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return recovery_io_failure("Failed to rewind recovery temporary", last_os_error());
  std::string bytes;
  if (auto e = read_up_to(file.get(), kMaxRecoveryFileBytes + 1, bytes)) {
    return recovery_io_failure("Failed to read recovery temporary", e);
  }

  auto manifest = complete_temporary(temporary, recovery_dir, bytes, clock);
  if (!manifest) return std::move(manifest).error();
  if (!*manifest) return ok();

  const std::string& name = (*manifest)->audio_file_name;
  // Drops the four characters of ".wav" to get the stem: "recording_7.wav" has 15, so the first
  // 11, "recording_7", go into the finalized name.
  const std::filesystem::path target =
      recovery_file_path(recovery_dir, std::string_view(name).substr(0, name.size() - 4), kFinalizedSuffix);
  // The rename refuses to replace, so a sidecar already published under that name survives. The
  // lock on the open file is still held at this point.
  const std::error_code moved = rename_no_replace(temporary, target);
  if (!moved) {
    log::warn(kRecoveryLogTarget,
              "Published a complete recovery sidecar left temporary by an interrupted process recovery_path={}",
              target.string());
  } else if (moved == std::errc::file_exists) {
    // The target was published already. An identical temporary is redundant and is deleted; one
    // that differs is quarantined so that its contents are not lost.
    if (recovery_files_identical(temporary, target)) {
      ::unlink(temporary.c_str());
    } else {
      quarantine_invalid_recovery(temporary, clock);
    }
  } else {
    // The temporary keeps its name after this failure, so a later sweep can try it again.
    log::warn(kRecoveryLogTarget, "Failed to publish stale recovery temporary error={} recovery_path={}",
              os_error_text(moved), temporary.string());
  }
  return ok();
}

}  // namespace

Status restore_stale_recovery_temps(const std::filesystem::path& recovery_dir, const time::Clock& clock) {
  auto temporaries = list_recovery_files(recovery_dir, kTemporarySuffix, "Failed to scan recovery temporaries");
  if (!temporaries) return std::move(temporaries).error();
  for (const auto& temporary : *temporaries) {
    // Stops at the first error; temporaries later in the sorted list wait for another call.
    if (auto s = restore_one(temporary, recovery_dir, clock); !s) return s;
  }
  return ok();
}

}  // namespace orlix::audio
