/*
 * Checks SettingsRepository against a migrated in-memory SQLite database: values come back byte
 * for byte, a second write replaces the row, and values not stored as text stay hidden. The
 * fixture shares one connection and one hand-driven clock with the repository, so expected
 * updated_at texts can be written out literally. Where the repository cannot show or plant
 * something itself, the tests go round it with plain SQL on the same connection.
 */
#include "orlix/db/repository/settings.h"

#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ManualClock;

class SettingsRepositoryTest : public ::testing::Test {
 protected:
  Connection conn_ = testing::migrated_memory();
  // Must be declared before settings_, which is built from it; advancing it later moves the times
  // that settings_ writes.
  ManualClock clock_{at("2026-07-19T08:05:03+00:00")};
  SettingsRepository settings_{clock_};
};

TEST_F(SettingsRepositoryTest, GetReturnsExactlyWhatWasSet) {
  // Keys and values pair up by index. The empty value must stay distinct from an absent key, and
  // the key holding a quote and SQL must act as plain data.
  const std::string kKeys[] = {"theme", "empty", "'; DROP TABLE settings; --", "notification_settings"};
  const std::string kValues[] = {"dark", "", "x", R"({"quietHours":{"start":"22:00"}})"};
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    SCOPED_TRACE(kKeys[i]);
    auto before = settings_.get(conn_, kKeys[i]);
    ASSERT_TRUE(before) << before.error().to_string();
    // The outer result reports a database error, the inner optional an absent key, so a missing
    // key is a success holding nullopt.
    EXPECT_EQ(*before, std::nullopt);
    ASSERT_TRUE(settings_.set(conn_, kKeys[i], kValues[i]));
    auto after = settings_.get(conn_, kKeys[i]);
    ASSERT_TRUE(after) << after.error().to_string();
    EXPECT_EQ(*after, kValues[i]);
  }
  auto all = settings_.get_all(conn_);
  ASSERT_TRUE(all) << all.error().to_string();
  EXPECT_EQ(all->size(), std::size(kKeys));
  EXPECT_EQ(all->at("notification_settings"), kValues[3]);
}

TEST_F(SettingsRepositoryTest, SecondSetUpdatesTheOneRowAndItsTime) {
  ASSERT_TRUE(settings_.set(conn_, "theme", "dark"));
  EXPECT_EQ(testing::value(conn_, "SELECT updated_at FROM settings WHERE key = 'theme'"), "2026-07-19T08:05:03+00:00");
  // 08:05:03 plus 1500 ms is 08:05:04.500, which is stored with three fraction digits.
  clock_.advance(1500ms);
  ASSERT_TRUE(settings_.set(conn_, "theme", "dark"));  // unchanged value still moves the time
  ASSERT_TRUE(settings_.set(conn_, "theme", "light"));
  // Without a WHERE clause, a second row left by the later writes would appear here as an extra
  // string.
  EXPECT_EQ(testing::rows(conn_, "SELECT key, value, updated_at FROM settings"),
            std::vector<std::string>{"theme|light|2026-07-19T08:05:04.500+00:00"});
}

TEST_F(SettingsRepositoryTest, GetAllOfAnEmptyTableIsEmpty) {
  testing::exec(conn_, "DELETE FROM settings");
  auto all = settings_.get_all(conn_);
  ASSERT_TRUE(all) << all.error().to_string();
  EXPECT_TRUE(all->empty());
}

// A row another writer stored as something other than text reads as that key absent and leaves every other
// setting readable.
TEST_F(SettingsRepositoryTest, AValueNotStoredAsTextReadsAsItsKeyAbsent) {
  ASSERT_TRUE(settings_.set(conn_, "theme", "dark"));
  // X'41' is the single byte of the letter A, so a reader that cast blobs to text would return "A"
  // and, for X'', an empty string.
  testing::exec(conn_, "INSERT INTO settings (key, value) VALUES ('blob', X'41'), ('empty blob', X'')");
  for (const char* key : {"blob", "empty blob"}) {
    SCOPED_TRACE(key);
    auto got = settings_.get(conn_, key);
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, std::nullopt);
  }
  auto all = settings_.get_all(conn_);
  ASSERT_TRUE(all) << all.error().to_string();
  EXPECT_EQ(*all, (std::unordered_map<std::string, std::string>{{"theme", "dark"}}));
}

}  // namespace
}  // namespace orlix::db
