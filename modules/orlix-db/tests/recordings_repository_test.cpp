/*
 * Exercises RecordingRepository: creating, reading, pruning and listing recordings under an owner
 * key, with a hand-moved clock supplying the times. Pruning keeps the row but clears its path and
 * size and sets deleted_at, after which reads and further prunes treat it as absent.
 */
#include "orlix/db/repository/recordings.h"

#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ManualClock;
using testing::outcome;

constexpr std::string_view kRecordingOwner = "auth:issuer:alice";

class RecordingRepositoryTest : public ::testing::Test {
 protected:
  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  // Built from clock_, so it has to be declared after it.
  RecordingRepository repo_{clock_};
};

TEST_F(RecordingRepositoryTest, CreateStoresAMonoSixteenKilohertzRecording) {
  auto rec = repo_.create(conn_, "/rec/a.wav", kRecordingOwner, 1234, 5678);
  ASSERT_TRUE(rec) << outcome(rec);
  EXPECT_EQ(rec->file_path, "/rec/a.wav");
  EXPECT_EQ(rec->duration_ms, 1234);
  EXPECT_EQ(rec->file_size_bytes, 5678);
  // Rate and channel count are not arguments of create; the repository supplies 16000 and 1
  // itself.
  EXPECT_EQ(rec->sample_rate, 16000);
  EXPECT_EQ(rec->channels, 1);
  EXPECT_EQ(rec->created_at, rec->updated_at);
  EXPECT_EQ(rec->deleted_at, std::nullopt);
  EXPECT_EQ(rec->sync_asset_state, "local_only");
  EXPECT_EQ(rec->owner_key, std::string(kRecordingOwner));
}

TEST_F(RecordingRepositoryTest, GetByIdIsOwnerScopedAndSkipsDeletedRows) {
  auto rec = repo_.create(conn_, "/rec/a.wav", kRecordingOwner, 1, 1);
  ASSERT_TRUE(rec);
  struct Case {
    const char* name;
    std::string_view owner;
    bool found;
  };
  // A mismatch is a success with an empty optional. The empty owner is compared like any other key
  // and does not act as a wildcard.
  const Case kCases[] = {{"own", kRecordingOwner, true}, {"another owner", "auth:issuer:bob", false}, {"no owner", "", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto got = repo_.get_by_id(conn_, rec->id, c.owner);
    ASSERT_TRUE(got) << outcome(got);
    EXPECT_EQ(got->has_value(), c.found);
  }
}

TEST_F(RecordingRepositoryTest, PruningEmptiesAndHidesTheRecordingOnce) {
  auto rec = repo_.create(conn_, "/rec/a.wav", kRecordingOwner, 1234, 5678);
  ASSERT_TRUE(rec);
  // A prune under the wrong owner must leave the row intact, or the proper one below would fail.
  EXPECT_EQ(outcome(repo_.mark_pruned(conn_, rec->id, "auth:issuer:bob")), "Not found: Recording not found");

  clock_.advance(30s);
  auto pruned = repo_.mark_pruned(conn_, rec->id, kRecordingOwner);
  ASSERT_TRUE(pruned) << outcome(pruned);
  EXPECT_EQ(pruned->file_path, "");
  EXPECT_EQ(pruned->file_size_bytes, 0);
  // The duration survives pruning; only path and size are cleared.
  EXPECT_EQ(pruned->duration_ms, 1234);
  EXPECT_EQ(pruned->created_at, at("2026-07-19T08:00:00+00:00"));
  EXPECT_EQ(pruned->updated_at, at("2026-07-19T08:00:30+00:00"));
  EXPECT_EQ(pruned->deleted_at, pruned->updated_at);

  auto gone = repo_.get_by_id(conn_, rec->id, kRecordingOwner);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->has_value());
  // The second attempt fails because the row already counts as deleted, so deleted_at is not
  // overwritten.
  EXPECT_EQ(outcome(repo_.mark_pruned(conn_, rec->id, kRecordingOwner)), "Not found: Recording not found");
}

TEST_F(RecordingRepositoryTest, DatabaseFailuresAreMessageErrors) {
  testing::exec(conn_, "DROP TABLE recordings");
  auto rec = repo_.create(conn_, "/rec/a.wav", kRecordingOwner, 1, 1);
  ASSERT_FALSE(rec);
  // Differs from the project repository, whose failed insert has the kind Database. Searching
  // backwards from position 0 and getting 0 means the text starts with that prefix.
  EXPECT_EQ(rec.error().kind(), error::ErrorKind::DatabaseMessage);
  EXPECT_EQ(rec.error().to_string().rfind("Database error: ", 0), 0u) << rec.error().to_string();
}

TEST_F(RecordingRepositoryTest, ListActiveIsTheOwnersLiveRecordingsNewestFirst) {
  auto first = repo_.create(conn_, "/rec/a.wav", kRecordingOwner, 1, 1);
  clock_.advance(1s);
  auto second = repo_.create(conn_, "/rec/b.wav", kRecordingOwner, 1, 1);
  auto same_time = repo_.create(conn_, "/rec/c.wav", kRecordingOwner, 1, 1);
  auto foreign = repo_.create(conn_, "/rec/d.wav", "auth:issuer:bob", 1, 1);
  auto pruned = repo_.create(conn_, "/rec/e.wav", kRecordingOwner, 1, 1);
  // All five results are checked before any is dereferenced.
  ASSERT_TRUE(first && second && same_time && foreign && pruned);
  ASSERT_TRUE(repo_.mark_pruned(conn_, pruned->id, kRecordingOwner));
  auto listed = repo_.list_active(conn_, kRecordingOwner);
  ASSERT_TRUE(listed) << outcome(listed);
  std::vector<std::int64_t> ids;
  for (const auto& r : *listed) ids.push_back(r.id);
  // The second and third recordings share 08:00:01, so the higher id comes first; the one from
  // 08:00:00 is last. The foreign and the pruned recording, also from 08:00:01, are missing.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{same_time->id, second->id, first->id}));
}

}  // namespace
}  // namespace orlix::db
