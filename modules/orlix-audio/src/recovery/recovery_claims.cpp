/*
 * Lets one worker at a time take a finalized manifest by moving it to a claim name in the same
 * directory. Claiming links the new name, stamps the current time on it and removes the old name;
 * releasing moves it back. The modification time is the claim's age, by which
 * restore_stale_recovery_claims finds claims whose holder did not finish and returns them to the
 * pool.
 */
#include "orlix/audio/recovery/recovery_claims.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/log.h"
#include "recovery/recovery_listing.h"
#include "recovery/recovery_log.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

namespace {

// Moves a claim back to its sidecar name; a sidecar with the same bytes there already makes the claim redundant.
std::error_code return_claim(const std::filesystem::path& claim, std::string_view name) {
  // The name must end with kClaimSuffix, because its length is cut off unchecked;
  // release_recovery_claim tests for that first. If a different sidecar already has the target
  // name, the claim stays where it is and the error is returned.
  const std::string_view stem = name.substr(0, name.size() - kClaimSuffix.size());
  const std::filesystem::path target = recovery_file_path(claim.parent_path(), stem, kFinalizedSuffix);
  const std::error_code ec = rename_no_replace(claim, target);
  if (ec == std::errc::file_exists && recovery_files_identical(claim, target)) {
    ::unlink(claim.c_str());
    return {};
  }
  return ec;
}

std::error_code stamp_modified(const std::filesystem::path& p, time::Timestamp at) {
  UniqueFd fd(::open(p.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return last_os_error();
  const auto since_epoch = at.time_since_epoch();
  // Rounds down instead of toward zero so that the remainder is not negative, as timespec
  // requires: 1.5 seconds before the epoch becomes -2 seconds plus half a second.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; just the modification time counts for the claim's age.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds.count());
  times[1].tv_nsec = static_cast<long>((since_epoch - seconds).count());
  if (::futimens(fd.get(), times) != 0) return last_os_error();
  return fd.close();
}

}  // namespace

Result<std::optional<std::filesystem::path>> claim_recovery_manifest(const std::filesystem::path& sidecar,
                                                                     const time::Clock& clock) {
  const auto name = utf8_file_name(sidecar);
  if (!name || !name->ends_with(kFinalizedSuffix)) return std::optional<std::filesystem::path>();
  const std::string_view stem = std::string_view(*name).substr(0, name->size() - kFinalizedSuffix.size());
  std::filesystem::path claim = recovery_file_path(sidecar.parent_path(), stem, kClaimSuffix);

  std::error_code ec;
  // Creating a hard link fails if the name exists, so of two workers racing for one sidecar just
  // one gets past this line.
  if (::link(sidecar.c_str(), claim.c_str()) != 0) {
    ec = last_os_error();
  } else {
    // Stamped while both names exist. With the sidecar removed first, a crash could leave a claim
    // carrying the manifest's old time, which would look stale at once.
    ec = stamp_modified(claim, clock.now());
    if (!ec && ::unlink(sidecar.c_str()) != 0) ec = last_os_error();
    // Undoes the claim after a failed stamp or removal, so the sidecar can be claimed again.
    if (ec) ::unlink(claim.c_str());
  }
  if (!ec) return std::optional<std::filesystem::path>(std::move(claim));
  // The sidecar is gone or already claimed; both mean there is nothing to take, which is not an
  // error.
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::file_exists) {
    return std::optional<std::filesystem::path>();
  }
  return error::Error::io_message(fmt::format("Failed to claim recovery manifest: {}", os_error_text(ec)));
}

void release_recovery_claim(const std::filesystem::path& claim) {
  const auto name = utf8_file_name(claim);
  if (!name || !name->ends_with(kClaimSuffix)) return;
  if (auto ec = return_claim(claim, *name)) {
    log::warn(kRecoveryLogTarget,
              "Failed to release recovery claim; it will be retried after the stale-claim timeout error={} "
              "recovery_path={}",
              os_error_text(ec), claim.string());
  }
}

Status restore_stale_recovery_claims(const std::filesystem::path& recovery_dir, const time::Clock& clock) {
  auto claims = list_recovery_files(recovery_dir, kClaimSuffix, "Failed to scan recovery claims");
  if (!claims) return std::move(claims).error();
  const time::Timestamp now = clock.now();
  for (const auto& claim : *claims) {
    std::error_code ec;
    const auto status = file_status(claim, true, ec);
    // The claim may have been finished or released since the listing, so one that cannot be
    // inspected is skipped.
    if (!status) continue;
    const auto age = whole_seconds_between(status->modified, now);
    // A claim exactly kStaleClaimSeconds old counts as stale; one without a usable age is left
    // alone.
    if (!age || *age < kStaleClaimSeconds) continue;
    if (auto e = return_claim(claim, claim.filename().string())) {
      log::warn(kRecoveryLogTarget, "Failed to restore stale recovery claim error={} recovery_path={}",
                os_error_text(e), claim.string());
    }
  }
  return ok();
}

Result<std::vector<std::filesystem::path>> collect_recovery_manifests(const std::filesystem::path& recovery_dir) {
  return list_recovery_files(recovery_dir, kFinalizedSuffix, "Failed to scan recording recoveries");
}

}  // namespace orlix::audio
