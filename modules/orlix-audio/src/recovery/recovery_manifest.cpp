/*
 * Converts shutdown recovery manifests to and from JSON and checks their identity fields and WAV
 * names. Parsing alone does not vouch for the values, so the recovery steps call the identity
 * check on what the reader returns.
 */
#include "orlix/audio/recovery/recovery_manifest.h"

#include <chrono>
#include <limits>

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "recovery/utf8_name.h"

namespace orlix::audio {

namespace {

constexpr std::size_t kMaxOwnerKeyBytes = 512;
constexpr std::size_t kMaxSourceBytes = 64;
constexpr auto kFutureAllowance = std::chrono::seconds(300);

}  // namespace

std::string json_write_shutdown_recovery_manifest(const ShutdownRecoveryManifest& manifest) {
  return json::to_text(manifest);
}

Result<ShutdownRecoveryManifest> json_read_shutdown_recovery_manifest(std::string_view bytes) {
  return json::from_text<ShutdownRecoveryManifest>(bytes);
}

bool recovery_manifest_identity_is_valid(const ShutdownRecoveryManifest& manifest, time::Timestamp now) {
  if (manifest.version != 1 && manifest.version != 2) return false;
  // Trimming serves only the emptiness test; the length limit counts the untrimmed bytes.
  if (text::trim_white_space(manifest.owner_key).empty() || manifest.owner_key.size() > kMaxOwnerKeyBytes) {
    return false;
  }
  if (manifest.source.empty() || manifest.source.size() > kMaxSourceBytes) return false;
  if (manifest.duration_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  // Tolerates a clock that was set back a little: a capture stamped 10:04 passes at 10:00, one
  // stamped 10:06 does not.
  return manifest.captured_at <= now + kFutureAllowance;
}

bool is_recovery_wav_name(std::string_view name) {
  return text::utf8::is_valid(name) && name.starts_with("recording_") && name.ends_with(".wav");
}

}  // namespace orlix::audio
