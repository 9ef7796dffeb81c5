#include "orlix/core/room_failure.h"

#include <gtest/gtest.h>

#include "orlix/core/db_error.h"
#include "orlix/core/expected.h"

namespace orlix {
namespace {

enum class TestKind { NotFound, Store };
using TestFailure = RoomFailure<TestKind>;

Expected<int, TestFailure> find(int id) {
  if (id == 0) return TestFailure(TestKind::NotFound, "Note not found");
  if (id < 0) return TestFailure(TestKind::Store, error::Error::database_message("disk I/O error"));
  return id * 2;
}

TEST(RoomFailure, CarriesItsKindAndTheTextTheSystemShows) {
  auto missing = find(0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), TestKind::NotFound);
  EXPECT_EQ(missing.error().text(), "Note not found");
  EXPECT_EQ(missing.error().cause(), nullptr);

  auto broken = find(-1);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), TestKind::Store);
  ASSERT_NE(broken.error().cause(), nullptr);
  EXPECT_EQ(broken.error().cause()->kind(), error::ErrorKind::DatabaseMessage);
  EXPECT_EQ(broken.error().text(), error::Error::database_message("disk I/O error").to_string());

  EXPECT_EQ(*find(2), 4);
}

TEST(RoomFailure, KeepsACauseOfAnyErrorTypeWholeAndWritesItsTextOnlyWhenAsked) {
  const auto db = error::DbError::query("no such table: notes");
  const TestFailure led(TestKind::Store, "Failed to save recording: ", db);
  EXPECT_EQ(led.text(), "Failed to save recording: " + db.to_string());
  EXPECT_EQ(led.cause(), nullptr);  // not an error::Error
  ASSERT_NE(led.cause_as<error::DbError>(), nullptr);
  EXPECT_EQ(led.cause_as<error::DbError>()->to_string(), db.to_string());

  // Passed on to another room, the lead and the cause travel unchanged.
  enum class OtherKind { Failed };
  const auto passed = failure_as(OtherKind::Failed, led);
  EXPECT_EQ(passed.kind(), OtherKind::Failed);
  EXPECT_EQ(passed.text(), led.text());
  EXPECT_NE(passed.cause_as<error::DbError>(), nullptr);

  // Under a lead of the receiving room's, before the other's own lead, for a cause and for a fixed text alike.
  const auto stopped = failure_as(OtherKind::Failed, "Failed to stop recording: ", led);
  EXPECT_EQ(stopped.kind(), OtherKind::Failed);
  EXPECT_EQ(stopped.text(), "Failed to stop recording: Failed to save recording: " + db.to_string());
  ASSERT_NE(stopped.cause_as<error::DbError>(), nullptr);
  EXPECT_EQ(stopped.cause_as<error::DbError>()->to_string(), db.to_string());
  const auto fixed = failure_as(OtherKind::Failed, "Failed to stop recording: ", TestFailure(TestKind::Store, "busy"));
  EXPECT_EQ(fixed.text(), "Failed to stop recording: busy");
  EXPECT_EQ(fixed.cause_as<error::DbError>(), nullptr);

  // Two failures are equal when their kinds and texts are, however the text was made.
  EXPECT_EQ(TestFailure(TestKind::Store, led.text()), led);
  EXPECT_NE(TestFailure(TestKind::NotFound, led.text()), led);
}

}  // namespace
}  // namespace orlix
