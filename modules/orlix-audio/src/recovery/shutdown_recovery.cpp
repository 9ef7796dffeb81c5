/*
 * Brings recordings cut off by a shutdown into their owners' pending queue. The entry point
 * secures the two folders, lets leftovers of earlier runs settle, then gathers the manifests and
 * claims them one at a time. Each claim goes through a step that checks the manifest, its WAV and
 * any existing database row before storing a pending capture. A claim ends up removed,
 * quarantined, or released after an error, so one bad recording does not stop the rest.
 */
#include "orlix/audio/recovery/shutdown_recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/recovery/inflight_promotion.h"
#include "orlix/audio/recovery/recovery_claims.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/json/writer.h"
#include "recovery/error_text.h"
#include "recovery/recovered_recording_lookup.h"
#include "recovery/recovery_io_failure.h"
#include "recovery/recovery_log.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

namespace {

// Recovery reports every failure as plain text; database errors keep their own text.
error::Error as_text(const error::Error& e) { return error::Error::io_message(error_text(e)); }

// Also tightens a folder that already exists: create_directories reports no error for it, and the
// replace option then sets its mode to exactly 0700, whatever it was before. The two error texts
// tell the caller which half failed.
Status create_private(const std::filesystem::path& dir, std::string_view create_error, std::string_view secure_error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return recovery_io_failure(create_error, ec);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) return recovery_io_failure(secure_error, ec);
  return ok();
}

// Builds the note's JSON text through a writer that appends to `out`, so the object has to be
// closed before the string is returned.
std::string recovered_note_metadata(const ShutdownRecoveryManifest& manifest) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_datetime("capturedAt", manifest.captured_at);
  object.field_bool("pendingTranscription", true);
  object.field_bool("recoveredAfterShutdown", true);
  object.field_str("source", manifest.source);
  object.close();
  return out;
}

// The manifest step on one claim. True when the recording was brought into its owner's queue.
class ManifestStep {
 public:
  // Keeps references only, so the paths, connection and clock must outlive the step; the caller
  // runs it as a temporary within one loop pass, while its claim is still held.
  ManifestStep(const std::filesystem::path& recordings_dir, const std::filesystem::path& claim, db::Connection& conn,
               const time::Clock& clock)
      : recordings_dir_(recordings_dir), claim_(claim), conn_(conn), clock_(clock) {}

  // True means a capture was stored, false that the claim needs no more work here (already linked,
  // WAV gone, or quarantined). An error means the outcome is open, and the caller then releases
  // the claim.
  Result<bool> run() {
    const auto paired = paired_recovery_audio_path(recordings_dir_, claim_);

    std::error_code ec;
    const auto status = file_status(claim_, false, ec);
    if (!status) return recovery_io_failure("Failed to inspect recovery manifest", ec);
    // Something that is not a regular file, or is larger than a sidecar may be, is set aside
    // before it is opened or parsed.
    if (!status->regular || status->size > kMaxRecoveryFileBytes) return quarantine();
    UniqueFd fd(::open(claim_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return recovery_io_failure("Failed to read recovery manifest", last_os_error());
    std::string bytes;
    if (auto e = read_up_to(fd.get(), kMaxRecoveryFileBytes + 1, bytes)) return recovery_io_failure("Failed to read recovery manifest", e);
    fd.reset();

    auto parsed = json_read_shutdown_recovery_manifest(bytes);
    // Only a manifest in the Finalized state, with a valid identity and a plain WAV name, goes on.
    // The name check must come before the name is joined to the recordings folder below.
    if (!parsed || parsed->state != RecoveryManifestState::Finalized ||
        !recovery_manifest_identity_is_valid(*parsed, clock_.now()) ||
        !is_plain_recovery_wav_name(parsed->audio_file_name)) {
      return quarantine();
    }
    const ShutdownRecoveryManifest& manifest = *parsed;
    const std::filesystem::path wav = recordings_dir_ / manifest.audio_file_name;
    // The WAV derived from the claim's path and the one named inside the manifest must be the same
    // file; otherwise a sidecar could pull in another recording's audio.
    if (!paired || *paired != wav) return quarantine();

    const auto wav_status = file_status(wav, false, ec);
    if (!wav_status) {
      // With the audio gone there is nothing left to recover, so the claim is dropped. Other
      // inspection errors may pass, so they are returned and the claim is kept for another
      // attempt.
      if (ec == std::errc::no_such_file_or_directory) {
        ::unlink(claim_.c_str());
        return false;
      }
      return error::Error::io_message(
          fmt::format("Failed to inspect recovered audio {}: {}", wav.string(), os_error_text(ec)));
    }
    if (!wav_status->regular) return quarantine();

    // Checks the audio against the manifest and yields the duration that is stored later, in place
    // of the manifest's own figure. On failure only the sidecar is quarantined; the WAV stays.
    auto duration = validate_recovered_wav(wav, wav_status->size, manifest);
    if (!duration) {
      log::warn(kRecoveryLogTarget, "Recovery metadata is invalid; retaining WAV and quarantining sidecar error={} audio_path={}",
                log::untrusted(error_text(duration.error())), wav.string());
      return quarantine();
    }

    // The database holds paths as text, so invalid bytes are replaced first. The same string
    // serves the lookup and the insert, which lets a later run find the row again.
    const std::string wav_text = text::utf8::replace_invalid(wav.string());
    auto existing = find_recording_by_file_path(conn_, wav_text);
    if (!existing) return as_text(existing.error());
    if (*existing) {
      const db::recording::Model& row = **existing;
      // A row without an owner counts as a mismatch too, so a recording is not handed to an owner
      // the row does not confirm.
      if (!row.owner_key || *row.owner_key != manifest.owner_key) {
        log::error(kRecoveryLogTarget,
                   "Recovery sidecar owner does not match the existing WAV claim; retaining audio recording_id={}",
                   row.id);
        return quarantine();
      }
      // A row that already has a note link was fully recovered before, so only the leftover claim
      // is removed and nothing is counted. A row without the link falls through to be completed.
      auto linked = recording_has_note_link(conn_, row.id);
      if (!linked) return as_text(linked.error());
      if (*linked) {
        ::unlink(claim_.c_str());
        return false;
      }
      log::warn(kRecoveryLogTarget,
                "Existing WAV claim is incomplete; creating a complete pending recovery chain recording_id={}", row.id);
    }

    // Guards the signed cast of the file size below, which would turn a larger value negative.
    if (wav_status->size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return error::Error::io_message("Recovered audio is too large to index");
    }
    db::PendingCaptureInput input;
    input.owner_key = manifest.owner_key;
    input.file_path = wav_text;
    input.metadata = recovered_note_metadata(manifest);
    input.duration_ms = static_cast<std::int64_t>(*duration);
    input.file_size_bytes = static_cast<std::int64_t>(wav_status->size);
    input.captured_at = manifest.captured_at;
    input.note_type = db::NoteType::Voice;
    // Storing comes before the unlink: if it fails, the claim is still there for a later run.
    auto stored = db::NoteRecordingRepository(clock_).create_pending_capture(conn_, input);
    if (!stored) return as_text(stored.error());

    // The capture is already stored when this fails. The error makes the caller release the claim,
    // and a later run that finds the row linked to a note removes the claim without storing it
    // twice.
    if (::unlink(claim_.c_str()) != 0) {
      return recovery_io_failure("Recovery committed but manifest cleanup failed", last_os_error());
    }
    log::warn(kRecoveryLogTarget, "Recovered interrupted recording into owner-scoped pending queue note_id={}",
              stored->note.id);
    return true;
  }

 private:
  // Returns false rather than an error, because the caller would otherwise try to release a claim
  // that has just been set aside.
  Result<bool> quarantine() {
    quarantine_invalid_recovery(claim_, clock_);
    return false;
  }

  const std::filesystem::path& recordings_dir_;
  const std::filesystem::path& claim_;
  db::Connection& conn_;
  const time::Clock& clock_;
};

}  // namespace

// Returns how many recordings were stored by this call. Failures in the preparation, the scan or
// the claiming end the call with an error, though captures stored before that remain in the
// database.
Result<std::uint64_t> recover_shutdown_captures(const std::filesystem::path& recordings_dir, db::Connection& conn,
                                                const time::Clock& clock) {
  if (auto s = create_private(recordings_dir, "Failed to create recordings directory",
                              "Failed to secure recordings directory");
      !s) {
    return std::move(s).error();
  }
  const std::filesystem::path recovery_dir = recordings_dir / kRecoveryDirName;
  if (auto s = create_private(recovery_dir, "Failed to create recovery directory", "Failed to secure recovery directory");
      !s) {
    return std::move(s).error();
  }
  // These three steps run before the manifests are collected, so that a sidecar they put back
  // under its finalized name can be picked up in this same call.
  if (auto s = restore_stale_recovery_temps(recovery_dir, clock); !s) return std::move(s).error();
  if (auto s = promote_inflight_recoveries(recordings_dir, recovery_dir, clock); !s) return std::move(s).error();
  if (auto s = restore_stale_recovery_claims(recovery_dir, clock); !s) return std::move(s).error();
  auto sidecars = collect_recovery_manifests(recovery_dir);
  if (!sidecars) return std::move(sidecars).error();
  std::stable_sort(sidecars->begin(), sidecars->end());

  std::uint64_t recovered = 0;
  for (const auto& sidecar : *sidecars) {
    auto claim = claim_recovery_manifest(sidecar, clock);
    if (!claim) return std::move(claim).error();
    // No claim was obtained for this sidecar, so it is passed over without counting as a failure.
    if (!*claim) continue;
    auto stored = ManifestStep(recordings_dir, **claim, conn, clock).run();
    // A failure in one recording is logged and its claim released, and the loop moves on to the
    // next.
    if (!stored) {
      release_recovery_claim(**claim);
      log::warn(kRecoveryLogTarget, "Deferred shutdown recording recovery error={}",
                log::untrusted(error_text(stored.error())));
      continue;
    }
    if (*stored && recovered < std::numeric_limits<std::uint64_t>::max()) ++recovered;
  }
  return recovered;
}

}  // namespace orlix::audio
