// The manifest of an account's bootstrap spool: for which device, key epoch and key it was built, how far the
// download got (the last cursor fully spooled, whether the end was reached) and how far the replay got, with
// the committed length of each of the six bucket files. Kept as compact JSON in the account's sync state; a
// stored text that does not read, or that breaks an invariant, counts as no manifest.
//   auto manifest = BootstrapSpoolManifest::parse(stored);
//   if (!manifest || !manifest->valid_for(device_id, epoch, commitment)) manifest = BootstrapSpoolManifest::fresh(...);
// Pure; one thread at a time per manifest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"

namespace orlix::sync::engine {

inline constexpr std::size_t kSpoolBuckets = 6;
inline constexpr std::uint8_t kSpoolManifestVersion = 2;
// The most bytes the six buckets may hold together (inclusive).
inline constexpr std::uint64_t kMaxSpoolBytes = std::uint64_t{1} << 32;

struct BootstrapSpoolManifest {
  std::uint8_t version = kSpoolManifestVersion;
  std::string device_id;
  std::uint32_t key_epoch = 0;
  std::string key_commitment;
  std::int64_t cursor = 0;  // the last cursor whose page is wholly in the spool
  bool complete = false;    // the last page said there was no more
  std::uint64_t change_count = 0;
  std::uint64_t total_bytes = 0;
  std::vector<std::uint64_t> bucket_lengths;  // committed bytes of each bucket, by bucket index
  std::vector<std::uint64_t> replay_offsets;  // bytes of each bucket already applied
  bool replay_fitness_changed = false;

  // Version 2, cursor 0, nothing spooled or replayed.
  static BootstrapSpoolManifest fresh(std::string device_id, std::uint32_t key_epoch, std::string key_commitment);
  // The stored text read as a manifest (every key once, of its type, in any order); none otherwise.
  static std::optional<BootstrapSpoolManifest> parse(std::string_view text);
  // Compact JSON, keys in the order of the fields.
  std::string serialize() const;

  // Built for this device, epoch and key, and consistent: six lengths and offsets, each offset within its
  // length, lengths adding up (without overflow) to total_bytes of at most 2^32, a cursor not negative, and
  // nothing replayed before the download is complete.
  bool valid_for(std::string_view device_id, std::uint32_t key_epoch, std::string_view key_commitment) const;
};

}  // namespace orlix::sync::engine

namespace orlix::json {

template <>
struct Record<sync::engine::BootstrapSpoolManifest> {
  using T = sync::engine::BootstrapSpoolManifest;
  static constexpr std::string_view name = "BootstrapSpoolManifest";
  static constexpr auto fields = std::tuple{
      required("version", &T::version),
      required("device_id", &T::device_id),
      required("key_epoch", &T::key_epoch),
      required("key_commitment", &T::key_commitment),
      required("cursor", &T::cursor),
      required("complete", &T::complete),
      required("change_count", &T::change_count),
      required("total_bytes", &T::total_bytes),
      required("bucket_lengths", &T::bucket_lengths),
      required("replay_offsets", &T::replay_offsets),
      required("replay_fitness_changed", &T::replay_fitness_changed),
  };
};

}  // namespace orlix::json
