// The files of the ".recovery" folder (private, 0700) inside the recordings folder, and the few file operations
// that processes coordinate through. For a recording "S.wav" its sidecars are named S followed by:
//   ".recovery.inflight.json"    while the capture runs (held open with an exclusive flock),
//   ".recovery.json"             once its WAV is final (published atomically, never replacing a file),
//   ".recovery.json.tmp"         the finalized sidecar before publication,
//   ".recovery.processing.json"  a start-up recovery's claim (a hard link: only one process can make it);
// and a sidecar that cannot be trusted is renamed to its name + ".invalid-" + a UUIDv7 and never read again.
// The audio itself is never deleted or changed by these operations. Safe on any thread; processes coordinate
// only through flock, hard links and modification times.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "orlix/audio/recovery/recovery_manifest.h"
#include "orlix/core/clock.h"
#include "orlix/core/result.h"

namespace orlix::audio {

inline constexpr std::string_view kRecoveryDirName = ".recovery";
inline constexpr std::string_view kInFlightSuffix = ".recovery.inflight.json";
inline constexpr std::string_view kFinalizedSuffix = ".recovery.json";
inline constexpr std::string_view kTemporarySuffix = ".recovery.json.tmp";
inline constexpr std::string_view kClaimSuffix = ".recovery.processing.json";
inline constexpr std::string_view kQuarantineMarker = ".invalid-";
// The largest sidecar, claim or temporary that is ever read.
inline constexpr std::size_t kMaxRecoveryFileBytes = 16384;

// `stem` + suffix in `dir`.
std::filesystem::path recovery_file_path(const std::filesystem::path& dir, std::string_view stem,
                                         std::string_view suffix);

// Writes `manifest` (normally finalized) durably as the ".recovery.json" sidecar of its WAV in the ".recovery"
// folder of `recordings_dir`: a 0600 temporary created exclusively, locked, written and synced, then moved into
// place with rename_no_replace and the folder synced. Returns the sidecar's path. Errors (IO, plain texts):
// "Recovered audio filename has no WAV suffix", "Failed to create recovery directory: {}", "Failed to secure
// recovery directory: {}", "Failed to create recovery manifest: {}",
// "Failed to lock recovery manifest: {}", "Failed to write recovery manifest: {}", "Failed to sync recovery
// manifest: {}", "Failed to publish recovery manifest: {}" (an existing sidecar is never replaced). A failure
// after the temporary was created leaves it for the next start-up recovery.
Result<std::filesystem::path> publish_recovery_manifest(const std::filesystem::path& recordings_dir,
                                                        const ShutdownRecoveryManifest& manifest);

// Moves `from` to `to` unless `to` exists: hard link, then unlink of `from` (undoing the link when that fails).
// Returns the operating system's error.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames an untrusted sidecar, claim or temporary aside (replacing) as its name + ".invalid-" + a UUIDv7 in
// the same folder, and logs it. Failures are logged; the audio is never touched.
void quarantine_invalid_recovery(const std::filesystem::path& path, const time::Clock& clock = time::system_clock());

// True when both paths (following links) are regular files of at most 16,384 bytes with the same bytes.
bool recovery_files_identical(const std::filesystem::path& a, const std::filesystem::path& b);

// The WAV that a sidecar, claim or temporary at `sidecar` speaks for: its UTF-8 name without a trailing ".tmp"
// and then without ".recovery.processing.json" or ".recovery.json", + ".wav", in `recordings_dir`. Absent
// when the name has neither suffix or the stem is shorter than 10 bytes, does not begin with "recording_" or
// holds a slash or backslash.
std::optional<std::filesystem::path> paired_recovery_audio_path(const std::filesystem::path& recordings_dir,
                                                                const std::filesystem::path& sidecar);

// `audio_file_name` when it is a plain file name (no folder part) valid for recovery (is_recovery_wav_name)
// and at least 10 bytes long.
bool is_plain_recovery_wav_name(std::string_view audio_file_name);

}  // namespace orlix::audio
