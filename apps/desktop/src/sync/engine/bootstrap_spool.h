// The bootstrap spool of one account: the whole change history of a device's first pull, stored as the service
// sent it (encrypted envelopes with their cursors, never plaintext) in six bucket files, one per apply rank of
// the object kind (domain::apply_rank: projects, notes, tasks, exercises, workouts, the rest), so that the
// replay applies projects before notes, notes before tasks, and so on. The manifest in the sync state says how far the download and the replay got;
// both resume after a restart or a crash, and bytes written after the last saved manifest are cut off.
//   auto spool = BootstrapSpool::open(context, root_key, epoch);  if (!spool) return spool.error();
//   for (auto& change : page.changes) spool->append_change(change);
//   spool->sync_dirty_buckets();  spool->manifest().cursor = page.next_cursor;  spool->save_manifest();
//   auto batch = spool->read_batch(1);                // up to 100 records, 24 MiB of ciphertext
// A record is a 4-byte big-endian length and the compact JSON {"cursor":…,"envelope":…}. The folder
// (".sync-bootstrap/<SHA-256 hex of the scope>" in the data folder) is 0700, the buckets 0600. Every failure is
// the Database error. Blocks on the file system: use it from the blocking pool, under the account's lock; one
// run owns a spool at a time.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/sync/protocol.h"
#include "orlix/sync/pull_response.h"
#include "orlix/sync/root_key.h"
#include "sync/engine/bootstrap_spool_manifest.h"
#include "sync/engine/sync_state.h"

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::sync::engine {

struct SyncContext;

// The longest record read back: 24 MiB of envelope and 128 KiB of the rest.
inline constexpr std::uint32_t kMaxSpoolRecordBytes = 25'296'896;
inline constexpr std::size_t kMaxSpoolBatchRecords = 100;
inline constexpr std::uint64_t kMaxSpoolBatchCiphertextBytes = 25'165'824;

// The account's spool folder in `data_folder`.
std::filesystem::path bootstrap_spool_directory(const std::filesystem::path& data_folder,
                                                std::string_view account_scope);
// Deletes the account's spool folder (a missing one counts as deleted); the manifest entry is left as it is.
EngineResult<void> remove_bootstrap_spool_directory(const std::filesystem::path& data_folder,
                                                    std::string_view account_scope);
// Records of one bucket in file order, and the bucket offset after the last of them.
struct SpoolBatch {
  std::vector<CursorEnvelope> changes;
  std::uint64_t next_offset = 0;
};

class BootstrapSpool {
 public:
  // Opens the spool the stored manifest describes when it was built by this device under this epoch and key
  // (`root_key`'s commitment at `key_epoch`), cutting each bucket to its committed length; otherwise, or when a
  // bucket is shorter than committed, starts a fresh spool in an emptied folder. Saves the manifest before it
  // returns. KeyStore when the commitment cannot be computed.
  static EngineResult<BootstrapSpool> open(const SyncContext& context, const RootKey& root_key,
                                           std::uint32_t key_epoch);

  BootstrapSpool(BootstrapSpool&& other) noexcept;
  BootstrapSpool& operator=(BootstrapSpool&&) = delete;
  ~BootstrapSpool();  // closes the bucket files

  BootstrapSpoolManifest& manifest() { return manifest_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Stores the manifest in the sync state.
  EngineResult<void> save_manifest();
  // Writes one change at the end of its bucket and counts it in the manifest (in memory until the next save).
  // Refused once the download is complete or the bucket's replay has begun, and when the spool would pass
  // 2^32 bytes.
  EngineResult<void> append_change(const CursorEnvelope& change);
  // Puts every bucket written since the last call on stable storage; call it before save_manifest, so that a
  // saved manifest never counts bytes a crash can lose.
  EngineResult<void> sync_dirty_buckets();
  // The records of bucket `bucket` from its replay offset: at most 100, and no more than 24 MiB of ciphertext
  // text unless the first record alone is larger. A record that does not read (short, a length of 0 or above
  // kMaxSpoolRecordBytes, bad JSON, past the committed length) fails the read.
  EngineResult<SpoolBatch> read_batch(std::size_t bucket);
  // Records that bucket `bucket` is applied up to `next_offset` (between its replay offset and its length) and
  // whether the batch changed fitness data, then saves the manifest.
  EngineResult<void> commit_replayed(std::size_t bucket, std::uint64_t next_offset, bool fitness_changed);
  // Closes the files, empties the manifest entry, then deletes the folder; a folder that cannot be deleted is
  // logged (with `operation`) and left, and still counts as success. Database when the entry cannot be written
  // (the folder then stays).
  EngineResult<void> remove(std::string_view operation) &&;

 private:
  BootstrapSpool(std::filesystem::path folder, BootstrapSpoolManifest manifest, std::string account_scope,
                 std::shared_ptr<db::ConnectionPool> db);
  void close_buckets();

  std::array<int, kSpoolBuckets> fds_;
  std::array<bool, kSpoolBuckets> dirty_{};
  std::filesystem::path folder_;
  BootstrapSpoolManifest manifest_;
  std::string account_scope_;
  std::shared_ptr<db::ConnectionPool> db_;
};

}  // namespace orlix::sync::engine
