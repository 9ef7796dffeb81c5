/*
 * Exercises adopt_legacy_owner_keys against in-memory databases: rows with no owner, an empty
 * owner or an alias key are to be rewritten to one owner's key. Each test seeds rows through
 * rows_owned_by, calls adopt, and then compares what owners reads back with all_owned_by or with a
 * snapshot taken beforehand. The result has three outcomes that the tests keep apart: true when
 * rows moved, false when nothing was moved, and an error when an update failed. Since false covers
 * both a settled database and a refused one, the tables themselves have to be inspected too.
 */
#include "orlix/db/repository/owner_scope.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using testing::outcome;
using testing::rows;

// Contains no single quote, so the tests can wrap it in SQL quotes without escaping.
constexpr std::string_view kOwner = "auth:https://issuer:user_1";

// One row in every owner-scoped table with the given owner key (SQL text: NULL or a quoted key), plus a
// built-in and a custom exercise.
std::string rows_owned_by(std::string_view key) {
  // The first three inserts form a chain: each last_insert_rowid() picks up the row just written,
  // so recording, transcription and note must stay in this order. Tests call this several times on
  // one database and adoption then gives all sets the same owner, so names, dates and streak types
  // have to differ between calls. The counts do that for two tables: the first call writes
  // 2026-01-01 and workout0, the second 2026-01-02 and workout1. The date pattern holds for nine
  // calls; a tenth would yield 2026-01-010.
  return fmt::format(
      "INSERT INTO recordings (file_path, duration_ms, file_size_bytes, owner_key) VALUES ('/a.wav', 1, 1, {0});"
      "INSERT INTO transcriptions (recording_id, text, provider, owner_key) "
      "VALUES (last_insert_rowid(), 't', 'local', {0});"
      "INSERT INTO notes (transcription_id, title, owner_key) VALUES (last_insert_rowid(), 'n', {0});"
      "INSERT INTO projects (user_id, name, owner_key) VALUES (1, 'p' || random(), {0});"
      "INSERT INTO tasks (user_id, title, owner_key) VALUES (1, 't', {0});"
      "INSERT INTO workout_sessions (user_id, started_at, created_at, owner_key) VALUES (1, 'x', 'x', {0});"
      "INSERT INTO dictations (raw_text, formatted_text, owner_key) VALUES ('a', 'A', {0});"
      "INSERT INTO contacts (user_id, name, owner_key) VALUES (1, 'c', {0});"
      "INSERT INTO notifications (user_id, type, title, created_at, owner_key) VALUES (1, 'd', 't', 'x', {0});"
      "INSERT INTO activity_log (user_id, activity_type, created_at, owner_key) VALUES (1, 'a', 'x', {0});"
      "INSERT INTO heartbeat_runs (user_id, started_at, owner_key) VALUES (1, 'x', {0});"
      "INSERT INTO daily_stats (user_id, date, owner_key) "
      "VALUES (1, '2026-01-0' || (SELECT COUNT(*) + 1 FROM daily_stats), {0});"
      "INSERT INTO user_streaks (user_id, streak_type, updated_at, owner_key) "
      "VALUES (1, 'workout' || (SELECT COUNT(*) FROM user_streaks), 'x', {0});"
      "INSERT INTO exercises (name, is_custom, created_at, owner_key) VALUES ('custom' || random(), 1, 'x', {0});",
      key);
}

// Exercises are left out because only their custom rows count, which needs an extra filter. owners
// and all_owned_by both walk this array and append exercises last, so their vectors can be
// compared element by element.
constexpr std::string_view kTables[] = {
    "recordings", "transcriptions", "notes",        "projects",       "tasks",       "workout_sessions", "dictations",
    "contacts",   "notifications",  "activity_log", "heartbeat_runs", "daily_stats", "user_streaks"};

// "table:owner" for every distinct owner key of every scoped table (custom exercises as "exercises").
std::vector<std::string> owners(Connection& conn) {
  // IFNULL turns a missing key into the text NULL, while an empty key shows as nothing after the
  // colon, so "notes:NULL" and "notes:" remain distinguishable. An empty table contributes no
  // entry, and a table with two keys contributes two.
  std::vector<std::string> out;
  for (std::string_view table : kTables) {
    for (const std::string& key : rows(conn, fmt::format("SELECT DISTINCT IFNULL(owner_key, 'NULL') FROM {} "
                                                         "ORDER BY 1",
                                                         table))) {
      out.push_back(fmt::format("{}:{}", table, key));
    }
  }
  for (const std::string& key :
       rows(conn, "SELECT DISTINCT IFNULL(owner_key, 'NULL') FROM exercises WHERE is_custom = 1 ORDER BY 1")) {
    out.push_back("exercises:" + key);
  }
  return out;
}

// The expected value of owners when each table holds exactly one distinct key. A leftover key adds
// an entry and an emptied table drops one, so equality rules out both.
std::vector<std::string> all_owned_by(std::string_view key) {
  std::vector<std::string> out;
  for (std::string_view table : kTables) out.push_back(fmt::format("{}:{}", table, key));
  out.push_back(fmt::format("exercises:{}", key));
  return out;
}

class OwnerScopeTest : public ::testing::Test {
 protected:
  Result<bool> adopt(std::vector<std::string> aliases = {}) {
    return owner_scope::adopt_legacy_owner_keys(conn_, kOwner, aliases);
  }

  Connection conn_ = testing::migrated_memory();
};

TEST_F(OwnerScopeTest, AnEmptyDatabaseHasNothingToAdopt) {
  auto adopted = adopt({"local:default"});
  // An empty database is a success carrying false, not an error, hence the separate checks of the
  // result and of its value.
  ASSERT_TRUE(adopted) << outcome(adopted);
  EXPECT_FALSE(*adopted);
}

TEST_F(OwnerScopeTest, AdoptsUnownedAndAliasRowsOfADatabaseWithOnlyLocalData) {
  // Four sets cover the forms side by side: NULL, empty text, the alias, and rows the owner
  // already has. After adoption all four must collapse into one key per table.
  testing::exec(conn_, rows_owned_by("NULL"));
  testing::exec(conn_, rows_owned_by("''"));
  testing::exec(conn_, rows_owned_by("'local:default'"));
  testing::exec(conn_, rows_owned_by(fmt::format("'{}'", kOwner)));
  testing::exec(conn_, "INSERT INTO exercises (name, is_custom, created_at) VALUES ('Built-in squat', 0, 'x')");

  // The list mixes a padded alias, an empty and a blank entry, the owner's own key and a repeat.
  // None of these may cause an error or change the outcome.
  auto adopted = adopt({"  local:default ", "", "   ", std::string(kOwner), "local:default"});
  ASSERT_TRUE(adopted) << outcome(adopted);
  EXPECT_TRUE(*adopted);
  EXPECT_EQ(owners(conn_), all_owned_by(kOwner));
  // owners filters on is_custom = 1, so the built-in exercise has to be checked separately; it
  // stays unowned.
  EXPECT_EQ(testing::value(conn_, "SELECT IFNULL(owner_key, 'NULL') FROM exercises WHERE is_custom = 0"), "NULL");

  auto again = adopt({"local:default"});
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_FALSE(*again);  // nothing left to move
}

// A settled database answers from a cheap check; one leftover row in any table, in any of its forms, still
// has to be found by it and moved.
TEST_F(OwnerScopeTest, OneLeftoverRowInAnyTableIsFoundAndMoved) {
  std::vector<std::string_view> tables(std::begin(kTables), std::end(kTables));
  tables.push_back("exercises");
  // Thirteen tables plus exercises, times three leftover forms, gives 42 rounds. Each starts from
  // a new database, so a row moved in one round cannot hide a miss in the next.
  for (std::string_view table : tables) {
    for (std::string_view leftover : {"NULL", "''", "'local:default'"}) {
      SCOPED_TRACE(fmt::format("{} {}", table, leftover));
      conn_ = testing::migrated_memory();
      testing::exec(conn_, rows_owned_by(fmt::format("'{}'", kOwner)));
      // Everything is settled first, then a single row is put back. The extra filter for exercises
      // matters because the lowest id overall could belong to a built-in exercise, which adoption
      // leaves alone, and the round would then have nothing to find.
      testing::exec(conn_, fmt::format("UPDATE {} SET owner_key = {} WHERE id = (SELECT MIN(id) FROM {}{})", table,
                                       leftover, table, table == "exercises" ? " WHERE is_custom = 1" : ""));
      auto adopted = adopt({"local:default"});
      ASSERT_TRUE(adopted) << outcome(adopted);
      EXPECT_TRUE(*adopted);
      EXPECT_EQ(owners(conn_), all_owned_by(kOwner));
    }
  }
}

TEST_F(OwnerScopeTest, WithoutAliasesOnlyUnownedRowsMove) {
  testing::exec(conn_, rows_owned_by("NULL"));
  testing::exec(conn_,
                "INSERT INTO recordings (file_path, duration_ms, file_size_bytes, owner_key) "
                "VALUES ('/b.wav', 1, 1, 'local:default')");
  // With no aliases, local:default is simply somebody else's key. Here it sits in recordings,
  // where a foreign key does not block, so the unowned rows still move and the call returns true.
  auto adopted = adopt();
  ASSERT_TRUE(adopted) << outcome(adopted);
  EXPECT_TRUE(*adopted);
  // A recording under another key is neither examined nor moved.
  EXPECT_EQ(rows(conn_, "SELECT owner_key FROM recordings ORDER BY id"),
            (std::vector<std::string>{std::string(kOwner), "local:default"}));
}

TEST_F(OwnerScopeTest, AnotherAccountsDataStopsEverything) {
  // Two scoped tables and a custom exercise, with differing key styles. The note points at
  // transcription 1, which the first rows_owned_by call creates, so these statements must run
  // after the seeding.
  const std::string_view kForeign[] = {
      "INSERT INTO notes (transcription_id, title, owner_key) VALUES (1, 'n', 'auth:https://issuer:user_2')",
      "INSERT INTO contacts (user_id, name, owner_key) VALUES (1, 'c', 'email:someone@example.com')",
      "INSERT INTO exercises (name, is_custom, created_at, owner_key) VALUES ('x', 1, 'x', 'auth:other')",
  };
  for (std::string_view foreign : kForeign) {
    SCOPED_TRACE(foreign);
    conn_ = testing::migrated_memory();
    testing::exec(conn_, rows_owned_by("NULL"));
    testing::exec(conn_, rows_owned_by("'local:default'"));
    testing::exec(conn_, foreign);
    // The snapshot contains NULL and alias rows that would otherwise be adopted. Comparing it
    // afterwards shows that one foreign row holds back the whole database, not just its own table.
    const auto before = owners(conn_);

    auto adopted = adopt({"local:default"});
    ASSERT_TRUE(adopted) << outcome(adopted);
    // A refusal is reported as a plain false, the same value as having nothing to move.
    EXPECT_FALSE(*adopted);
    EXPECT_EQ(owners(conn_), before);
  }
}

TEST_F(OwnerScopeTest, ForeignKeysOnlyInRecordingsOrBuiltInExercisesDoNotBlock) {
  testing::exec(conn_, rows_owned_by("NULL"));
  testing::exec(conn_,
                "INSERT INTO recordings (file_path, duration_ms, file_size_bytes, owner_key) "
                "VALUES ('/c.wav', 1, 1, 'auth:someone-else');"
                "INSERT INTO exercises (name, is_custom, created_at, owner_key) VALUES ('b', 0, 'x', 'auth:x')");
  // Two foreign rows are present, yet adoption goes ahead: one is a recording, the other an
  // exercise with is_custom = 0.
  auto adopted = adopt();
  ASSERT_TRUE(adopted) << outcome(adopted);
  EXPECT_TRUE(*adopted);
  EXPECT_EQ(testing::value(conn_, "SELECT owner_key FROM recordings WHERE file_path = '/c.wav'"), "auth:someone-else");
}

TEST_F(OwnerScopeTest, AFailingUpdateKeepsEarlierTablesAndReportsTheError) {
  // An unowned project that collides with the owner's project of the same name.
  testing::exec(conn_, rows_owned_by("NULL"));
  // Both rows can coexist because project names are unique per owner key. Rewriting the NULL to
  // the owner's key would make two Roadmap rows under one key, so the update of projects fails.
  testing::exec(conn_, fmt::format("INSERT INTO projects (user_id, name, owner_key) VALUES (1, 'Roadmap', '{0}');"
                                   "INSERT INTO projects (user_id, name, owner_key) VALUES (1, 'Roadmap', NULL);",
                                   kOwner));
  auto adopted = adopt();
  ASSERT_FALSE(adopted);
  EXPECT_EQ(adopted.error().kind(), error::ErrorKind::Database);
  // The tables are not updated as one unit: a failure leaves the finished ones moved and the later
  // ones untouched. Notes therefore carry the new key while contacts are still unowned, and a
  // caller that gets an error must expect this mixed state.
  EXPECT_EQ(testing::value(conn_, "SELECT owner_key FROM notes"), kOwner);  // moved before projects
  EXPECT_EQ(testing::value(conn_, "SELECT IFNULL(owner_key, 'NULL') FROM contacts"), "NULL");
}

}  // namespace
}  // namespace orlix::db
