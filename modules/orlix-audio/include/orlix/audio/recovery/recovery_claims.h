// Claims over finalized sidecars during start-up recovery. Several processes of the application may recover
// the same folder at once; a claim is a hard link "S.recovery.processing.json" to the sidecar followed by the
// sidecar's removal, and only one process can create a given link. A claim whose holder died returns to
// ".recovery.json" after 300 seconds, counted from its modification time, which claiming stamps.
// Errors are IO messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"

namespace orlix::audio {

// Seconds after which a claim counts as abandoned: more than 299 whole seconds since it was stamped.
inline constexpr std::int64_t kStaleClaimSeconds = 300;

// Claims the ".recovery.json" sidecar at `sidecar`, stamping the claim with clock.now(). Absent when the name
// is not a sidecar's, or another process claimed it first, or it vanished. Other failures undo the claim and
// give "Failed to claim recovery manifest: {}".
Result<std::optional<std::filesystem::path>> claim_recovery_manifest(const std::filesystem::path& sidecar,
                                                                     const time::Clock& clock = time::system_clock());

// Puts a claim back as its ".recovery.json" sidecar (never replacing one; an identical one only costs the
// claim). Failures are logged; the claim then returns after the stale-claim timeout.
void release_recovery_claim(const std::filesystem::path& claim);

// Returns every claim of `recovery_dir` stamped 300 seconds or more before clock.now() to its sidecar.
// Claims stamped in the future are left alone. Fails only with "Failed to scan recovery claims: {}".
Status restore_stale_recovery_claims(const std::filesystem::path& recovery_dir,
                                     const time::Clock& clock = time::system_clock());

// The ".recovery.json" sidecars of `recovery_dir`. Fails with "Failed to scan recording recoveries: {}".
Result<std::vector<std::filesystem::path>> collect_recovery_manifests(const std::filesystem::path& recovery_dir);

}  // namespace orlix::audio
