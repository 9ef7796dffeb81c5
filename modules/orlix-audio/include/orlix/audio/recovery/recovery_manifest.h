// ShutdownRecoveryManifest: the small JSON sidecar that binds one recording's WAV file to the account that
// made it, so that a capture interrupted by a crash can be brought back into its owner's pending queue, and
// never into anyone else's. Written compactly with the keys in declared order:
//   {"version":2,"state":"finalized","ownerKey":"auth:...","source":"voice-note",
//    "audioFileName":"recording_..._000000000000002a.wav","durationMs":1500,"fileSizeBytes":48044,
//    "capturedAt":"2026-01-16T03:15:02.004Z"}
// Read strictly: exactly these keys (an unknown or repeated key fails), "state" may be left out and then means
// finalized, "capturedAt" may carry any UTC offset. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::audio {

enum class RecoveryManifestState { InFlight, Finalized };

struct ShutdownRecoveryManifest {
  std::uint8_t version = kVersion;
  RecoveryManifestState state = RecoveryManifestState::Finalized;
  std::string owner_key;
  std::string source;
  std::string audio_file_name;  // the WAV's file name, no folder; it lies beside the ".recovery" folder
  std::uint64_t duration_ms = 0;      // 0 while in flight
  std::uint64_t file_size_bytes = 0;  // 0 while in flight
  time::Timestamp captured_at;

  static constexpr std::uint8_t kVersion = 2;
  friend bool operator==(const ShutdownRecoveryManifest&, const ShutdownRecoveryManifest&) = default;
};

std::string json_write_shutdown_recovery_manifest(const ShutdownRecoveryManifest& manifest);
// Fails with the JSON layer's serialization error; callers treat any failure as an unusable sidecar.
Result<ShutdownRecoveryManifest> json_read_shutdown_recovery_manifest(std::string_view bytes);

// Whether a sidecar may be trusted to name its owner: version 1 or 2; an owner key that is not blank after
// trimming Unicode white space and at most 512 bytes; a source of 1 to 64 bytes; a duration that fits a signed
// 64-bit number; captured no later than five minutes after `now`. The file size is left to the WAV checks.
bool recovery_manifest_identity_is_valid(const ShutdownRecoveryManifest& manifest, time::Timestamp now);

// A WAV file name that recovery will deal with: UTF-8, beginning "recording_", ending ".wav" (case as given).
bool is_recovery_wav_name(std::string_view name);

}  // namespace orlix::audio

template <>
struct orlix::json::Enum<orlix::audio::RecoveryManifestState> {
  static constexpr std::string_view names[] = {"inFlight", "finalized"};
};

template <>
struct orlix::json::Record<orlix::audio::ShutdownRecoveryManifest> {
  using M = orlix::audio::ShutdownRecoveryManifest;
  static constexpr std::string_view name = "ShutdownRecoveryManifest";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      json::required("version", &M::version),
      json::defaulted("state", &M::state, orlix::audio::RecoveryManifestState::Finalized),
      json::required("ownerKey", &M::owner_key),
      json::required("source", &M::source),
      json::required("audioFileName", &M::audio_file_name),
      json::required("durationMs", &M::duration_ms),
      json::required("fileSizeBytes", &M::file_size_bytes),
      json::required("capturedAt", &M::captured_at),
  };
};
