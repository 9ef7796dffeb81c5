/*
 * Creates, converts and checks the spool's progress record. Both text conversions go through the
 * field table that the header gives the JSON library. Whether the numbers agree with one another
 * is left to valid_for, so a parsed manifest has to pass it before its offsets can be relied on.
 */
#include "sync/engine/bootstrap_spool_manifest.h"

#include <algorithm>

#include "orlix/json/convert.h"

namespace orlix::sync::engine {

BootstrapSpoolManifest BootstrapSpoolManifest::fresh(std::string device_id, std::uint32_t key_epoch,
                                                     std::string key_commitment) {
  BootstrapSpoolManifest manifest;
  manifest.device_id = std::move(device_id);
  manifest.key_epoch = key_epoch;
  manifest.key_commitment = std::move(key_commitment);
  manifest.bucket_lengths.assign(kSpoolBuckets, 0);
  manifest.replay_offsets.assign(kSpoolBuckets, 0);
  return manifest;
}

std::optional<BootstrapSpoolManifest> BootstrapSpoolManifest::parse(std::string_view text) {
  auto parsed = json::from_text<BootstrapSpoolManifest>(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::string BootstrapSpoolManifest::serialize() const { return json::to_text(*this); }

bool BootstrapSpoolManifest::valid_for(std::string_view device, std::uint32_t epoch,
                                       std::string_view commitment) const {
  if (version != kSpoolManifestVersion || device_id != device || key_epoch != epoch || key_commitment != commitment) {
    return false;
  }
  // The loop below indexes both lists up to kSpoolBuckets, so their sizes have to be settled
  // first.
  if (bucket_lengths.size() != kSpoolBuckets || replay_offsets.size() != kSpoolBuckets || cursor < 0) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kSpoolBuckets; ++i) {
    // `sum` never passes kMaxSpoolBytes, so this subtraction cannot wrap, while adding first
    // could. With 3 GiB summed so far, 1 GiB is left, and a next length of 2 GiB is refused.
    if (replay_offsets[i] > bucket_lengths[i] || bucket_lengths[i] > kMaxSpoolBytes - sum) return false;
    sum += bucket_lengths[i];
  }
  if (sum != total_bytes) return false;
  if (!complete) {
    const bool replayed = std::any_of(replay_offsets.begin(), replay_offsets.end(), [](auto o) { return o != 0; });
    if (replayed || replay_fitness_changed) return false;
  }
  return true;
}

}  // namespace orlix::sync::engine
