// The bootstrap spool on disk: its folder and files, the record layout, the manifest and its invariants, what
// a reopen keeps or cuts, and the replay batches with their limits.
#include "sync/engine/bootstrap_spool.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "orlix/json/convert.h"
#include "orlix/sync/digest.h"
#include "sync/domain/apply_envelope.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::BootstrapSpool;
using engine::BootstrapSpoolManifest;

// Drives BootstrapSpool directly: tests append envelopes, save the manifest, open the spool again
// and look at what is left. The state lives in two places, bucket files in the account's folder
// and the manifest as text in the sync state, and the tests damage either one. Writing goes
// append_change, sync_dirty_buckets, save_manifest; replay needs a complete manifest and then
// alternates read_batch with commit_replayed. This key and epoch 1 are the defaults of open, so a
// second open counts as the same owner coming back.
const RootKey kKey = key_filled(5);

// Every change names the same object, and nonce, ciphertext and digest are filler that would not
// decrypt. That is enough here because the spool stores and reads envelopes without opening them.
// The ciphertext length sets the size of the record.
CursorEnvelope change_of(SyncObjectKind kind, std::int64_t cursor, std::size_t ciphertext_chars = 8) {
  SyncEnvelope envelope{
      .header = {.protocol_version = 1, .object_id = "01953f10-2c4d-7e88-a1b2-c3d4e5f60bbb", .kind = kind,
                 .schema_version = 1, .base_revision = 0, .revision = 1, .key_epoch = 1,
                 .device_id = kTargetDevice, .modified_at = *time::parse_rfc3339("2025-01-01T00:00:00Z"),
                 .deleted = false},
      .payload = {.nonce = std::string(32, 'n'), .ciphertext = std::string(ciphertext_chars, 'c'),
                  .ciphertext_sha256 = std::string(64, 'a')},
  };
  return {cursor, std::move(envelope)};
}

// A file that cannot be opened also gives an empty string, so an empty result alone does not prove
// that the file exists.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

unsigned mode_of(const std::filesystem::path& path) {
  // Zeroed first, so a failed stat gives mode 0, which matches none of the expected modes.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type bits and keeps the nine permission bits, so folders and files compare
  // alike.
  return info.st_mode & 0777;
}

class BootstrapSpoolTest : public SyncEngineTest {
 protected:
  engine::SyncContext context_ = open_context();
  BootstrapSpool open(std::uint32_t epoch = 1, const RootKey& key = kKey) {
    auto spool = BootstrapSpool::open(context_, key, epoch);
    EXPECT_TRUE(spool) << spool.error().code();
    return std::move(*spool);
  }
  std::filesystem::path folder() const {
    return engine::bootstrap_spool_directory(state().recordings_dir(), kOwner);
  }
  // Reads the manifest from the sync state, not from an open spool, so it shows only what was
  // saved. Both optionals are dereferenced unchecked: call it only while a readable manifest is
  // stored, not after a removal, which leaves an empty text.
  BootstrapSpoolManifest stored_manifest() {
    return *BootstrapSpoolManifest::parse(*state_of("bootstrap_spool_manifest_v1"));
  }
};

TEST_F(BootstrapSpoolTest, AFirstOpenMakesSixPrivateBucketsAndAFreshManifest) {
  auto spool = open();
  EXPECT_EQ(folder(), state().recordings_dir() / ".sync-bootstrap" / sha256_hex(kOwner));
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(folder().parent_path()), 0700u) << "the folder of every account's spool is private as well";
  for (int i = 0; i < 6; ++i) {
    const auto bucket = folder() / ("bucket-" + std::to_string(i) + ".bin");
    EXPECT_EQ(file_bytes(bucket), "") << i;
    EXPECT_EQ(mode_of(bucket), 0600u) << i;
  }
  // The whole text is compared, so the order of the keys and the version are pinned along with the
  // values. The first open has already stored it, with no save_manifest from the test.
  EXPECT_EQ(state_of("bootstrap_spool_manifest_v1"),
            R"({"version":2,"device_id":")" + context_.device_id + R"(","key_epoch":1,"key_commitment":")" +
                commitment_of(kKey, 1) +
                R"(","cursor":0,"complete":false,"change_count":0,"total_bytes":0,"bucket_lengths":[0,0,0,0,0,0],)"
                R"("replay_offsets":[0,0,0,0,0,0],"replay_fitness_changed":false})");
}

TEST_F(BootstrapSpoolTest, ARecordIsItsBigEndianLengthAndItsJson) {
  auto spool = open();
  // Short texts in place of the ids and digests, so that the padded ciphertext makes the record 300 bytes: the
  // spool writes an envelope as the service sent it, checked or not.
  CursorEnvelope note = change_of(SyncObjectKind::Note, 7, 0);
  note.envelope.header.object_id = "o";
  note.envelope.header.device_id = "d";
  note.envelope.payload.nonce.clear();
  note.envelope.payload.ciphertext_sha256.clear();
  const std::size_t bare = json::to_text(note).size();
  // Guards the subtraction below, which is unsigned and would wrap if the bare record were longer
  // than 300 bytes.
  ASSERT_LT(bare, 300u);
  // A 'c' needs no escape in JSON, so each one adds exactly one byte.
  note.envelope.payload.ciphertext.assign(300 - bare, 'c');
  ASSERT_EQ(json::to_text(note).size(), 300u);
  ASSERT_TRUE(spool.append_change(note));
  // 4 length bytes and 300 bytes of JSON; the total counts the length bytes too.
  EXPECT_EQ(spool.manifest().bucket_lengths[1], 304u);
  EXPECT_EQ(spool.manifest().total_bytes, 304u);
  EXPECT_EQ(spool.manifest().change_count, 1u);
  // 300 is 0x012c, highest byte first. The explicit count of 4 is needed because the text starts
  // with zero bytes.
  EXPECT_EQ(file_bytes(folder() / "bucket-1.bin"), std::string("\x00\x00\x01\x2c", 4) + json::to_text(note));

  const std::pair<SyncObjectKind, std::size_t> buckets[] = {
      {SyncObjectKind::Project, 0}, {SyncObjectKind::Task, 2},     {SyncObjectKind::Exercise, 3},
      {SyncObjectKind::Workout, 4}, {SyncObjectKind::Template, 5}, {SyncObjectKind::Settings, 5},
      {SyncObjectKind::AudioManifest, 5},
  };
  for (const auto& [kind, bucket] : buckets) {
    SCOPED_TRACE(bucket);
    EXPECT_EQ(domain::apply_rank(kind), bucket);
    // Three kinds share bucket 5, so it is no longer empty for the second and third; growth is
    // checked against the length just before each append.
    const auto before = spool.manifest().bucket_lengths[bucket];
    ASSERT_TRUE(spool.append_change(change_of(kind, 8)));
    EXPECT_GT(spool.manifest().bucket_lengths[bucket], before);
  }
}

TEST_F(BootstrapSpoolTest, AReopenCutsUncommittedBytesAndResetsAShortenedSpool) {
  {
    auto spool = open();
    ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Note, 1)));
    // The buckets are synced before the manifest is saved, so a saved length never speaks for
    // bytes that were not yet synced.
    ASSERT_TRUE(spool.sync_dirty_buckets());
    spool.manifest().cursor = 1;
    ASSERT_TRUE(spool.save_manifest());
    ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Note, 2)));  // a page cut short by a kill
  }
  const auto committed = stored_manifest().bucket_lengths[1];
  {
    auto spool = open();
    EXPECT_EQ(spool.manifest().cursor, 1);
    EXPECT_EQ(std::filesystem::file_size(folder() / "bucket-1.bin"), committed);
    auto batch = spool.read_batch(1);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->changes.size(), 1u);
    EXPECT_EQ(batch->changes[0].cursor, 1);
    EXPECT_EQ(batch->next_offset, committed);
  }
  // Surplus bytes can be cut, but a missing one cannot be restored: with the file one byte short
  // of its saved length, the whole spool starts again from cursor 0.
  std::filesystem::resize_file(folder() / "bucket-1.bin", committed - 1);
  auto spool = open();
  EXPECT_EQ(spool.manifest().cursor, 0);
  EXPECT_EQ(spool.manifest().total_bytes, 0u);
  EXPECT_EQ(std::filesystem::file_size(folder() / "bucket-1.bin"), 0u);
}

TEST_F(BootstrapSpoolTest, AManifestOfAnotherDeviceKeyOrShapeStartsAFreshSpool) {
  struct Case {
    const char* name;
    std::function<void(BootstrapSpoolManifest&)> change;
  };
  const Case cases[] = {
      {"another device", [](auto& m) { m.device_id = kTargetDevice; }},
      {"another epoch", [](auto& m) { m.key_epoch = 2; }},
      {"another key", [](auto& m) { m.key_commitment = commitment_of(key_filled(6), 1); }},
      {"version 3", [](auto& m) { m.version = 3; }},
      {"five lists", [](auto& m) { m.bucket_lengths.pop_back(); }},
      {"lengths not adding up", [](auto& m) { m.total_bytes += 1; }},
      {"replayed before complete", [](auto& m) { m.replay_offsets[1] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto spool = open();
      ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Note, 1)));
      ASSERT_TRUE(spool.sync_dirty_buckets());
      spool.manifest().cursor = 1;
      // save_manifest stores the altered manifest without complaint; it is the next open that
      // rejects it. That open leaves a fresh spool, from which the next case starts.
      c.change(spool.manifest());
      ASSERT_TRUE(spool.save_manifest());
    }
    auto spool = open();
    EXPECT_EQ(spool.manifest().cursor, 0);
    EXPECT_EQ(spool.manifest().total_bytes, 0u);
    EXPECT_EQ(std::filesystem::file_size(folder() / "bucket-1.bin"), 0u);
  }
  // Text that does not parse is treated like a manifest that does not fit: open succeeds with a
  // fresh one.
  set_state("bootstrap_spool_manifest_v1", "{not json");
  EXPECT_EQ(open().manifest().cursor, 0);
}

TEST_F(BootstrapSpoolTest, TheSpoolHoldsAtMostTwoToTheThirtyTwoBytes) {
  auto manifest = BootstrapSpoolManifest::fresh(context_.device_id, 1, commitment_of(kKey, 1));
  manifest.bucket_lengths = {engine::kMaxSpoolBytes, 0, 0, 0, 0, 0};
  manifest.total_bytes = engine::kMaxSpoolBytes;
  EXPECT_TRUE(manifest.valid_for(context_.device_id, 1, commitment_of(kKey, 1)));
  // The length and the total grow together, so they still add up and only the size limit can make
  // the manifest invalid.
  manifest.bucket_lengths[1] = 1;
  manifest.total_bytes += 1;
  EXPECT_FALSE(manifest.valid_for(context_.device_id, 1, commitment_of(kKey, 1)));

  auto spool = open();
  // The total is set by hand to avoid writing gigabytes. The 10 bytes left cannot hold a record,
  // whose JSON alone is longer.
  spool.manifest().total_bytes = engine::kMaxSpoolBytes - 10;
  EXPECT_EQ(spool.append_change(change_of(SyncObjectKind::Note, 1)).error().code(), "database");
  // With room again, only the complete flag is left to refuse the append.
  spool.manifest().total_bytes = 0;
  spool.manifest().complete = true;
  EXPECT_EQ(spool.append_change(change_of(SyncObjectKind::Note, 1)).error().code(), "database");
}

TEST_F(BootstrapSpoolTest, BatchesStopAtAHundredRecordsOrTwentyFourMebibytes) {
  auto spool = open();
  for (int i = 1; i <= 130; ++i) ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Task, i)));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Note, 200 + i, 10 * 1024 * 1024)));
  }
  ASSERT_TRUE(spool.sync_dirty_buckets());
  // Set after the last append, since a complete spool takes no more, and before the first commit,
  // since replay offsets above 0 are valid only in a complete manifest.
  spool.manifest().complete = true;
  ASSERT_TRUE(spool.save_manifest());

  auto first = spool.read_batch(2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->changes.size(), 100u);
  // Reading does not count as replaying: the committed offset is what moves the next read on, here
  // from the tasks with cursors 1 to 100 to the one with 101.
  ASSERT_TRUE(spool.commit_replayed(2, first->next_offset, false));
  auto rest = spool.read_batch(2);
  EXPECT_EQ(rest->changes.size(), 30u);
  EXPECT_EQ(rest->changes.front().cursor, 101);
  EXPECT_EQ(rest->next_offset, spool.manifest().bucket_lengths[2]);

  auto notes = spool.read_batch(1);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->changes.size(), 2u);  // a third 10 MiB record would pass 24 MiB
  ASSERT_TRUE(spool.commit_replayed(1, notes->next_offset, true));
  auto last = spool.read_batch(1);
  ASSERT_EQ(last->changes.size(), 1u);
  EXPECT_EQ(last->changes[0].cursor, 202);
  // No save_manifest follows the commit, so commit_replayed has stored the manifest itself, flag
  // included.
  EXPECT_TRUE(stored_manifest().replay_fitness_changed);
  // An offset one byte past the end of the bucket is refused.
  EXPECT_EQ(spool.commit_replayed(1, spool.manifest().bucket_lengths[1] + 1, false).error().code(), "database");
  EXPECT_EQ(spool.append_change(change_of(SyncObjectKind::Note, 300)).error().code(), "database");
}

TEST_F(BootstrapSpoolTest, ARecordWithABadLengthFailsTheReplay) {
  // The first prefix announces an empty record. The second announces 0x01820101, or 25,297,153
  // bytes, which is more than the 24 MiB of a batch and far more than the file holds.
  for (const std::string& prefix : {std::string("\x00\x00\x00\x00", 4), std::string("\x01\x82\x01\x01", 4)}) {
    SCOPED_TRACE(static_cast<int>(prefix[1]));
    auto conn = db().acquire();
    ASSERT_TRUE(db::LocalSyncRepository().clear_account_scope(**conn, kOwner));
    auto spool = open();
    ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Note, 1)));
    ASSERT_TRUE(spool.sync_dirty_buckets());
    // Opening for both reading and writing keeps the file's content, so only the four length bytes
    // are replaced and the JSON after them stays.
    std::fstream bucket(folder() / "bucket-1.bin", std::ios::in | std::ios::out | std::ios::binary);
    bucket.write(prefix.data(), 4);
    bucket.close();
    EXPECT_EQ(spool.read_batch(1).error().code(), "database");
  }
}

TEST_F(BootstrapSpoolTest, RemovingEmptiesTheManifestAndTheFolder) {
  EXPECT_TRUE(engine::remove_bootstrap_spool_directory(state().recordings_dir(), kOwner));  // never had one
  auto spool = open();
  ASSERT_TRUE(spool.append_change(change_of(SyncObjectKind::Note, 1)));
  // The spool is given up as an rvalue and is not used again; the manifest and the folder go in
  // this one call.
  ASSERT_TRUE(std::move(spool).remove("Could not remove completed encrypted bootstrap spool"));
  EXPECT_EQ(state_of("bootstrap_spool_manifest_v1"), "");
  EXPECT_FALSE(std::filesystem::exists(folder()));
  {
    // Opened only to create the folder anew, and closed at the end of the block before the folder
    // is removed by path, without a spool object.
    auto again = open();
  }
  EXPECT_TRUE(engine::remove_bootstrap_spool_directory(state().recordings_dir(), kOwner));
  EXPECT_FALSE(std::filesystem::exists(folder()));
  // Epoch 0 is refused as a key store error, unlike the damaged records and offsets above, which
  // are database errors.
  EXPECT_EQ(BootstrapSpool::open(context_, kKey, 0).error().code(), "key_store");
}

}  // namespace
}  // namespace orlix::sync::testing
