/*
 * Checks that transcriptions are created, read and updated only under their owner's key, against a
 * migrated in-memory database holding one recording. Calls go through the repository, while the
 * results of writes are read back with plain SQL, so a mistake in the repository's own reading
 * cannot hide one in its writing. A row under another key is answered exactly like a row that does
 * not exist.
 */
#include "orlix/db/repository/transcriptions.h"

#include <gtest/gtest.h>

#include "orlix/db/repository/recordings.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using testing::at;
using testing::ManualClock;
using testing::outcome;
using testing::rows;

constexpr std::string_view kAlice = "auth:issuer:alice";
constexpr std::string_view kBob = "auth:issuer:bob";

class TranscriptionRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rec = RecordingRepository(clock_).create(conn_, "/rec/a.wav", kAlice, 1, 1);
    ASSERT_TRUE(rec);
    recording_id_ = rec->id;
  }
  // The columns come back joined by "|" with NULL spelled out, so an empty text ("||") and a NULL
  // stay distinguishable. The id must exist, as the first row is taken without a check.
  std::string stored(std::int64_t id) {
    return rows(conn_, "SELECT recording_id, text, language, provider, confidence, word_timestamps, owner_key, "
                       "created_at FROM transcriptions WHERE id = " + std::to_string(id))
        .at(0);
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  TranscriptionRepository repo_{clock_};
  std::int64_t recording_id_ = 0;
};

TEST_F(TranscriptionRepositoryTest, CreatesAndUpdatesWithinTheOwnersScope) {
  // A confidence of 0.5 has an exact binary form, so the float reads back as 0.5 with no rounding
  // digits.
  auto created = repo_.create(conn_, kAlice, recording_id_,
                              {.text = "hello", .language = "en", .provider = "local", .word_timestamps = "[]",
                               .confidence = 0.5F});
  ASSERT_TRUE(created) << outcome(created);
  const std::string id = std::to_string(created->id);
  const std::string rec = std::to_string(recording_id_);
  EXPECT_EQ(stored(created->id), rec + "|hello|en|local|0.5|[]|auth:issuer:alice|2026-07-19T08:00:00+00:00");

  clock_.advance(std::chrono::hours(1));  // updates never touch created_at
  // An empty text is a valid new value, and the other columns keep theirs.
  auto text = repo_.update_text(conn_, kAlice, created->id, "");
  ASSERT_TRUE(text) << outcome(text);
  EXPECT_EQ(stored(created->id), rec + "||en|local|0.5|[]|auth:issuer:alice|2026-07-19T08:00:00+00:00");

  // Unlike update_text, this replaces the whole result: confidence and word_timestamps are not
  // given, so the former 0.5 and [] become NULL instead of surviving beside a text they do not
  // belong to.
  auto result = repo_.update_result(conn_, kAlice, created->id,
                                    {.text = "bonjour", .language = "fr", .provider = "cloud"});
  ASSERT_TRUE(result) << outcome(result);
  EXPECT_EQ(result->confidence, std::nullopt);
  EXPECT_EQ(stored(created->id), rec + "|bonjour|fr|cloud|NULL|NULL|auth:issuer:alice|2026-07-19T08:00:00+00:00");
}

TEST_F(TranscriptionRepositoryTest, RowsOutsideTheScopeAreAbsentAndUntouched) {
  // Both rows hang on the same recording, so only the owner key sets them apart.
  auto bobs = repo_.create(conn_, kBob, recording_id_, {.text = "bob", .language = "en", .provider = "local"});
  auto unowned = repo_.create(conn_, kAlice, recording_id_, {.text = "old", .language = "en", .provider = "local"});
  ASSERT_TRUE(bobs && unowned);
  // The row is created under a key and stripped of it afterwards by SQL. In SQL a NULL equals no
  // key, so the row must be out of reach for Alice as well.
  testing::exec(conn_, "UPDATE transcriptions SET owner_key = NULL WHERE id = " + std::to_string(unowned->id));
  const auto before = rows(conn_, "SELECT * FROM transcriptions ORDER BY id");

  // Bob's row, the unowned row and an id that was never used must give the same answers, so that a
  // caller cannot learn whether a foreign id exists. Reading succeeds with an empty optional;
  // updating is a "Not found" error.
  for (std::int64_t id : {bobs->id, unowned->id, std::int64_t{4242}}) {
    SCOPED_TRACE(id);
    auto got = repo_.get_by_id(conn_, kAlice, id);
    ASSERT_TRUE(got) << outcome(got);
    EXPECT_FALSE(got->has_value());
    EXPECT_EQ(outcome(repo_.update_text(conn_, kAlice, id, "x")), "Not found: Transcription not found");
    EXPECT_EQ(outcome(repo_.update_result(conn_, kAlice, id, {.text = "x", .language = "x", .provider = "x"})),
              "Not found: Transcription not found");
  }
  // Comparing the full table with the snapshot shows that the refused updates wrote nothing.
  EXPECT_EQ(rows(conn_, "SELECT * FROM transcriptions ORDER BY id"), before);
  auto own = repo_.get_by_id(conn_, kBob, bobs->id);
  ASSERT_TRUE(own && *own);
  EXPECT_EQ((*own)->text, "bob");
}

TEST_F(TranscriptionRepositoryTest, FindByRecordingIdGivesTheOwnersNewestTranscription) {
  auto none = repo_.find_by_recording_id(conn_, kAlice, recording_id_);
  ASSERT_TRUE(none) << outcome(none);
  EXPECT_FALSE(none->has_value());
  // The clock is not advanced between the two calls, so created_at is the same for both and cannot
  // decide which is newest. The row created later must still win.
  auto older = repo_.create(conn_, kAlice, recording_id_, {.text = "old", .language = "en", .provider = "local"});
  auto newer = repo_.create(conn_, kAlice, recording_id_, {.text = "new", .language = "en", .provider = "local"});
  ASSERT_TRUE(older && newer);
  auto found = repo_.find_by_recording_id(conn_, kAlice, recording_id_);
  ASSERT_TRUE(found && *found) << outcome(found);
  EXPECT_EQ((*found)->text, "new");
  // Another owner's lookup succeeds with nothing found, although the recording has two
  // transcriptions.
  auto foreign = repo_.find_by_recording_id(conn_, "auth:issuer:bob", recording_id_);
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(foreign->has_value());
}

}  // namespace
}  // namespace orlix::db
