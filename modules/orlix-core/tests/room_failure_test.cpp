#include "orlix/core/room_failure.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orlix
