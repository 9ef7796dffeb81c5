/*
 * Stores downloaded changes in six bucket files per account until they are replayed, with a
 * manifest in the database saying how much of each file counts. open resumes a spool that fits
 * this device and key, or starts an empty one. While downloading, append_change writes records,
 * sync_dirty_buckets flushes them and save_manifest commits the new lengths, in that order. Replay
 * then alternates read_batch and commit_replayed, and remove ends the spool's life. Bytes beyond a
 * committed length are leftovers, which the next open cuts off.
 */
#include "sync/engine/bootstrap_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "app/private_files.h"
#include "orlix/core/error.h"
#include "orlix/core/log.h"
#include "orlix/json/convert.h"
#include "orlix/sync/digest.h"
#include "sync/domain/apply_envelope.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {
namespace {

constexpr std::string_view kBootstrapSpoolLogTarget = "orlix::sync::engine";
// Each record is its JSON text behind a 4-byte length, most significant byte first.
constexpr std::size_t kLengthPrefixBytes = 4;

std::filesystem::path bucket_path(const std::filesystem::path& folder, std::size_t bucket) {
  return folder / ("bucket-" + std::to_string(bucket) + ".bin");
}

// Deletes `folder` and everything in it; a missing folder is fine.
bool delete_folder(const std::filesystem::path& folder, std::error_code& ec) {
  std::filesystem::remove_all(folder, ec);
  return !ec || ec == std::errc::no_such_file_or_directory;
}

// The spool folder and the ".sync-bootstrap" folder above it, both private to the user.
bool create_spool_folder(const std::filesystem::path& folder) {
  // A truthy result from create_private_directory counts as failure; the parent is made first
  // because the spool folder lies inside it.
  if (private_files::create_private_directory(folder.parent_path())) return false;
  return !private_files::create_private_directory(folder);
}

// Makes the folder's entries (new bucket files) durable.
bool sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// One write may take only part of the data, so this goes on from where it stopped; an interrupted
// call is repeated.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// pread leaves the descriptor's position alone, so reading does not move the place where appends
// continue.
bool read_all_at(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before size bytes were read, which fails like an error.
    if (got <= 0) return false;
    data += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

enum class BucketOpen { Ready, Short, Failed };

// Opens the six buckets of `folder` at their committed lengths: each cut to its length and positioned at its
// end, or Short when one holds fewer bytes than committed (the others are opened all the same).
BucketOpen open_buckets(const std::filesystem::path& folder, const BootstrapSpoolManifest& manifest,
                        std::array<int, kSpoolBuckets>& fds) {
  bool short_bucket = false;
  for (std::size_t i = 0; i < kSpoolBuckets; ++i) {
    const int fd = ::open(bucket_path(folder, i).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return BucketOpen::Failed;
    fds[i] = fd;
    struct stat info {};
    // The mode given to open applies only to a newly created file, so an existing bucket has its
    // mode set here.
    if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &info) != 0) return BucketOpen::Failed;
    const auto committed = manifest.bucket_lengths[i];
    // With 500 bytes committed, a file of 620 is cut to 500 below, but one of 300 is Short. It
    // skips ftruncate, which would fill the gap with zero bytes that look like data.
    if (static_cast<std::uint64_t>(info.st_size) < committed) {
      short_bucket = true;
      continue;
    }
    if (::ftruncate(fd, static_cast<off_t>(committed)) != 0 || ::lseek(fd, 0, SEEK_END) < 0) return BucketOpen::Failed;
  }
  return short_bucket ? BucketOpen::Short : BucketOpen::Ready;
}

// Resetting each entry to -1 makes a second call harmless, as when open closes the buckets and the
// destructor runs later.
void close_all(std::array<int, kSpoolBuckets>& fds) {
  for (int& fd : fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Adds `extra` to `total`; false when that would pass `limit`.
bool add_within(std::uint64_t& total, std::uint64_t extra, std::uint64_t limit) {
  // Testing extra first keeps the subtraction from wrapping. With limit 100 and extra 30, a total
  // of 70 passes and 71 is refused.
  if (extra > limit || total > limit - extra) return false;
  total += extra;
  return true;
}

}  // namespace

std::filesystem::path bootstrap_spool_directory(const std::filesystem::path& data_folder,
                                                std::string_view account_scope) {
  // Hashing the scope gives each account a folder name of fixed length, whatever characters the
  // scope contains.
  return data_folder / ".sync-bootstrap" / sha256_hex(account_scope);
}

// Leaves the stored manifest alone. If that still has committed lengths, the next open finds the
// buckets short and starts afresh.
EngineResult<void> remove_bootstrap_spool_directory(const std::filesystem::path& data_folder,
                                                    std::string_view account_scope) {
  std::error_code ec;
  if (!delete_folder(bootstrap_spool_directory(data_folder, account_scope), ec)) return database_error();
  return {};
}

BootstrapSpool::BootstrapSpool(std::filesystem::path folder, BootstrapSpoolManifest manifest,
                               std::string account_scope, std::shared_ptr<db::ConnectionPool> db)
    : folder_(std::move(folder)), manifest_(std::move(manifest)), account_scope_(std::move(account_scope)),
      db_(std::move(db)) {
  fds_.fill(-1);
}

BootstrapSpool::BootstrapSpool(BootstrapSpool&& other) noexcept
    : fds_(other.fds_), dirty_(other.dirty_), folder_(std::move(other.folder_)),
      manifest_(std::move(other.manifest_)), account_scope_(std::move(other.account_scope_)),
      db_(std::move(other.db_)) {
  // The descriptors now belong to the new object; without this the moved-from destructor would
  // close them too.
  other.fds_.fill(-1);
}

BootstrapSpool::~BootstrapSpool() { close_buckets(); }

void BootstrapSpool::close_buckets() { close_all(fds_); }

EngineResult<BootstrapSpool> BootstrapSpool::open(const SyncContext& context, const RootKey& root_key,
                                                  std::uint32_t key_epoch) {
  // The commitment stands for the root key at this epoch, so the manifest can be matched to the
  // key without holding it.
  auto commitment = root_key.commitment(key_epoch);
  if (!commitment) return key_store_error();
  const std::filesystem::path folder = bootstrap_spool_directory(context.data_folder, context.account_scope);
  auto stored = read_state(*context.db, context.account_scope, state_key::kBootstrapSpoolManifest);
  if (!stored) return stored.error();

  std::optional<BootstrapSpoolManifest> kept;
  // An empty entry is what remove leaves behind and means no spool, just like an absent one.
  if (*stored && !(*stored)->empty()) kept = BootstrapSpoolManifest::parse(**stored);
  if (kept && !kept->valid_for(context.device_id, key_epoch, *commitment)) kept.reset();
  const bool reset = !kept;
  // Built before the buckets are opened, so its destructor closes those already open if a later
  // step returns an error.
  BootstrapSpool spool(folder,
                       kept ? std::move(*kept) : BootstrapSpoolManifest::fresh(context.device_id, key_epoch, *commitment),
                       context.account_scope, context.db);

  std::error_code ec;
  // Old bucket files must go before a fresh manifest is used, as they belong to a spool that
  // cannot be continued.
  if (reset && !delete_folder(folder, ec)) return database_error();
  if (!create_spool_folder(folder)) return database_error();
  BucketOpen opened = open_buckets(folder, spool.manifest_, spool.fds_);
  if (opened == BucketOpen::Short && spool.manifest_.total_bytes != 0) {
    // A bucket lost committed bytes: nothing of this spool can be trusted.
    spool.close_buckets();
    if (!delete_folder(folder, ec) || !create_spool_folder(folder)) return database_error();
    spool.manifest_ = BootstrapSpoolManifest::fresh(context.device_id, key_epoch, *commitment);
    opened = open_buckets(folder, spool.manifest_, spool.fds_);
  }
  // The folder is flushed before the manifest is saved, so newly created bucket files are durable
  // by the time it describes them.
  if (opened == BucketOpen::Failed || !sync_folder(folder)) return database_error();
  spool.dirty_.fill(false);
  if (auto saved = spool.save_manifest(); !saved) return saved.error();
  return spool;
}

// This is the commit point for appended data. Call sync_dirty_buckets first, or a crash could
// leave a manifest that counts bytes the disk never received.
EngineResult<void> BootstrapSpool::save_manifest() {
  return write_state(*db_, account_scope_, state_key::kBootstrapSpoolManifest, manifest_.serialize());
}

EngineResult<void> BootstrapSpool::append_change(const CursorEnvelope& change) {
  const std::string record = json::to_text(change);
  if (record.size() > std::numeric_limits<std::uint32_t>::max()) return database_error();
  const std::uint64_t record_bytes = kLengthPrefixBytes + record.size();
  const std::size_t bucket = domain::apply_rank(change.envelope.header.kind);
  // Records are accepted only while the download is unfinished and this bucket's replay has not
  // begun.
  if (manifest_.complete || manifest_.replay_offsets[bucket] != 0) return database_error();
  // The sums are made on copies, so a refused record leaves the manifest as it was.
  std::uint64_t total = manifest_.total_bytes;
  std::uint64_t length = manifest_.bucket_lengths[bucket];
  std::uint64_t count = manifest_.change_count;
  if (!add_within(total, record_bytes, kMaxSpoolBytes) ||
      !add_within(length, record_bytes, std::numeric_limits<std::uint64_t>::max()) ||
      !add_within(count, 1, std::numeric_limits<std::uint64_t>::max())) {
    return database_error();
  }
  // These totals change only in memory. If the write below fails, the caller must drop the spool
  // without saving, and the next open cuts off any partial record.
  manifest_.total_bytes = total;
  manifest_.bucket_lengths[bucket] = length;
  manifest_.change_count = count;

  const auto n = static_cast<std::uint32_t>(record.size());
  // A record of 300 bytes gets the prefix 0, 0, 1, 44 and adds 304 bytes to the bucket.
  const std::uint8_t prefix[kLengthPrefixBytes] = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                                   static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  // Set before writing, so that even a partly written record marks the bucket as unsynced.
  dirty_[bucket] = true;
  if (!write_all(fds_[bucket], prefix, sizeof prefix) ||
      !write_all(fds_[bucket], reinterpret_cast<const std::uint8_t*>(record.data()), record.size())) {
    return database_error();
  }
  return {};
}

EngineResult<void> BootstrapSpool::sync_dirty_buckets() {
  for (std::size_t i = 0; i < kSpoolBuckets; ++i) {
    if (!dirty_[i]) continue;
    if (::fsync(fds_[i]) != 0) return database_error();
    // Cleared only after a successful fsync; a bucket that failed stays dirty.
    dirty_[i] = false;
  }
  return {};
}

// Reads from the bucket's committed replay offset without moving it, so repeating the call before
// commit_replayed returns the same records. The batch is empty only when nothing is left to
// replay.
EngineResult<SpoolBatch> BootstrapSpool::read_batch(std::size_t bucket) {
  if (bucket >= kSpoolBuckets) return database_error();
  const std::uint64_t end = manifest_.bucket_lengths[bucket];
  SpoolBatch batch{.next_offset = manifest_.replay_offsets[bucket]};
  std::uint64_t ciphertext_bytes = 0;
  std::string record;
  while (batch.next_offset < end) {
    std::uint8_t prefix[kLengthPrefixBytes];
    if (!read_all_at(fds_[bucket], batch.next_offset, prefix, sizeof prefix)) return database_error();
    const std::uint32_t n = (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
                            (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
    if (n == 0 || n > kMaxSpoolRecordBytes) return database_error();
    const std::uint64_t after = batch.next_offset + kLengthPrefixBytes + n;
    // A record must end within the committed length; one reaching past it means the prefix and the
    // manifest disagree.
    if (after > end) return database_error();
    record.resize(n);
    if (!read_all_at(fds_[bucket], batch.next_offset + kLengthPrefixBytes, reinterpret_cast<std::uint8_t*>(record.data()),
                     n)) {
      return database_error();
    }
    auto change = json::from_text<CursorEnvelope>(record);
    if (!change) return database_error();
    const std::uint64_t size = change->envelope.payload.ciphertext.size();
    // The sum stops at the largest 64-bit value instead of wrapping to a small one that would pass
    // the size limit.
    const std::uint64_t with_record = size > std::numeric_limits<std::uint64_t>::max() - ciphertext_bytes
                                          ? std::numeric_limits<std::uint64_t>::max()
                                          : ciphertext_bytes + size;
    // The limits apply only once the batch holds a record. A single record over the ciphertext
    // limit therefore forms its own batch, and replay still moves forward.
    if (!batch.changes.empty() &&
        (batch.changes.size() == kMaxSpoolBatchRecords || with_record > kMaxSpoolBatchCiphertextBytes)) {
      break;  // the record opens the next batch
    }
    ciphertext_bytes = with_record;
    batch.changes.push_back(std::move(*change));
    batch.next_offset = after;
  }
  return batch;
}

// Call this after the batch has been applied. A stop between the two leaves the old offset stored,
// so the same changes are applied again on the next run.
EngineResult<void> BootstrapSpool::commit_replayed(std::size_t bucket, std::uint64_t next_offset,
                                                   bool fitness_changed) {
  // The offset may stay or advance but never go back, and cannot pass the bucket's committed end.
  if (bucket >= kSpoolBuckets || next_offset < manifest_.replay_offsets[bucket] ||
      next_offset > manifest_.bucket_lengths[bucket]) {
    return database_error();
  }
  manifest_.replay_offsets[bucket] = next_offset;
  // Once true, the flag stays true across batches and runs, so the final rebuild also covers
  // changes applied by an earlier call.
  manifest_.replay_fitness_changed = manifest_.replay_fitness_changed || fitness_changed;
  return save_manifest();
}

EngineResult<void> BootstrapSpool::remove(std::string_view operation) && {
  close_buckets();
  // The manifest is emptied before the files are deleted. If deletion then fails, a warning is
  // enough, because the next open sees no manifest and clears the folder itself.
  if (auto emptied = write_state(*db_, account_scope_, state_key::kBootstrapSpoolManifest, ""); !emptied) {
    return emptied.error();
  }
  std::error_code ec;
  if (!delete_folder(folder_, ec)) {
    log::warn(kBootstrapSpoolLogTarget, "Could not remove encrypted bootstrap spool error={} operation={}",
              error::describe_io_error(ec), operation);
  }
  return {};
}

}  // namespace orlix::sync::engine
