// Catalogue seeding and the visibility of exercises, on a migrated database.
#include "orlix/fitness/repository/exercise_repo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "fitness_rows.h"
#include "orlix/db/bound_query.h"

namespace orlix::fitness {
namespace {

using db::testing::exec;
using db::testing::migrated_memory;
using testing::at;
using testing::ids_of;
using testing::put;

// Reads the first column of the first row as an integer. The result has two layers, the outer one
// for a failed query and the inner one for a missing row; either one fails the test and gives -1,
// which no COUNT can return.
std::int64_t scalar(db::Connection& conn, std::string_view sql) {
  auto row = db::query_first_row(conn, sql, {});
  EXPECT_TRUE(row.has_value() && row->has_value()) << sql;
  return row && *row ? (**row).values().at(0).as_integer() : -1;
}

// "name|category|equipment|catalog_id" of every row, by id.
std::vector<std::string> exercise_rows(db::Connection& conn) {
  // The whole row becomes one text, so a test can compare the table with a list of strings.
  // COALESCE is needed because joining with NULL gives NULL in SQL and would lose the row's text;
  // is_custom is added at the end as 0 or 1.
  auto rows = db::query_rows(conn,
                             "SELECT name || '|' || category || '|' || COALESCE(equipment, 'NULL') || '|' ||"
                             " COALESCE(catalog_id, 'NULL') || '|' || is_custom FROM exercises ORDER BY id",
                             {});
  EXPECT_TRUE(rows.has_value());
  std::vector<std::string> out;
  if (rows) {
    for (const auto& row : *rows) out.push_back(row.values().at(0).as_text());
  }
  return out;
}

CatalogExercise entry(std::string id, std::string name, ExerciseCategory category,
                      std::optional<std::string> equipment) {
  // Members that are not named here, such as the aliases, keep their defaults.
  return CatalogExercise{.id = std::move(id), .name = std::move(name), .equipment = std::move(equipment),
                         .category = category};
}

// The real catalogue is seeded twice. The first run must report as many insertions as there are
// entries, the second must report none and write nothing.
TEST(ExerciseSeeding, FillsAnEmptyTableOnceAndASecondRunChangesNothing) {
  db::Connection conn = migrated_memory();
  // Starts from an empty table, so that the counts below cover just what the seeding added.
  exec(conn, "DELETE FROM exercises");
  const auto& catalog = catalog_exercises();
  auto first = exercise_repo::ensure_catalog_seeded(conn, catalog);
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  EXPECT_EQ(*first, catalog.size());
  EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM exercises"), static_cast<std::int64_t>(catalog.size()));
  // COUNT(DISTINCT) skips NULL and merges repeats, so it equals the catalogue's size only if every
  // entry has a row with its own catalog_id that belongs to no user or account.
  EXPECT_EQ(scalar(conn, "SELECT COUNT(DISTINCT catalog_id) FROM exercises WHERE is_custom = 0"
                         " AND user_id IS NULL AND owner_key IS NULL"),
            static_cast<std::int64_t>(catalog.size()));
  // Simply the first entry in catalogue order, whatever its name; it serves as a sample for the
  // stored columns.
  const auto& bench = catalog.front();
  auto row = db::query_first_row(conn, "SELECT name, category, equipment FROM exercises WHERE catalog_id = ?",
                                 {db::SqlValue(bench.id)});
  ASSERT_TRUE(row.has_value() && row->has_value());
  EXPECT_EQ((**row).values().at(0).as_text(), bench.name);
  EXPECT_EQ((**row).values().at(1).as_text(), db::enum_text(bench.category));

  // SQLite counts the rows inserted, updated or deleted since the connection was opened. An
  // unchanged total shows that the second run did not even rewrite rows with equal values, which a
  // look at the table could not reveal.
  const std::int64_t changes_before = sqlite3_total_changes(conn.handle());
  auto second = exercise_repo::ensure_catalog_seeded(conn, catalog);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, 0U);
  EXPECT_EQ(sqlite3_total_changes(conn.handle()), changes_before);
}

// Covers the ways an existing row can relate to an entry: matched by name, matched by id under an
// old name, already correct, or differing just in its equipment. A custom row of the same name
// must be passed over.
TEST(ExerciseSeeding, RepairsDriftedRowsAndLeavesCustomOnesAlone) {
  db::Connection conn = migrated_memory();
  exec(conn, R"sql(
    DELETE FROM exercises;
    INSERT INTO exercises (id, name, category, equipment, catalog_id, is_custom, user_id, owner_key, created_at) VALUES
      (1, '  bench PRESS ', 'other', NULL, NULL, 0, NULL, NULL, '2024-01-01T00:00:00+00:00'),
      (2, 'Rowing Old Name', 'rowing', 'machine', 'fx:row', 0, NULL, NULL, '2024-01-01T00:00:00+00:00'),
      (3, 'Squat', 'legs', 'barbell', NULL, 1, 1, 'acct-a', '2024-01-01T00:00:00+00:00'),
      (4, 'Plank', 'core', NULL, 'fx:plank', 0, NULL, NULL, '2024-01-01T00:00:00+00:00'),
      (5, 'Deadlift', 'back', NULL, 'fx:deadlift', 0, NULL, NULL, '2024-01-01T00:00:00+00:00');
  )sql");
  const std::vector<CatalogExercise> catalog = {
      entry("fx:bench", "Bench Press", ExerciseCategory::Chest, "barbell"),  // by name, case and spaces aside
      entry("fx:row", "Rowing Machine", ExerciseCategory::Rowing, "machine"),  // by id, renamed
      entry("fx:squat", "Squat", ExerciseCategory::Legs, "barbell"),         // only a custom row has the name
      entry("fx:plank", "Plank", ExerciseCategory::Core, std::nullopt),      // NULL equipment matches absent
      entry("fx:deadlift", "Deadlift", ExerciseCategory::Back, "barbell"),   // NULL equipment is not "barbell"
  };
  // Created after the rows are in place and before the seeding, so it records just the updates
  // made by the seeding. The trigger fires even when an update leaves the values as they were, and
  // being temporary it vanishes with the connection.
  exec(conn, "CREATE TEMP TABLE touched (id INTEGER);"
             "CREATE TEMP TRIGGER watch_updates AFTER UPDATE ON exercises BEGIN"
             " INSERT INTO touched VALUES (NEW.id); END;");
  auto inserted = exercise_repo::ensure_catalog_seeded(conn, catalog, time::system_clock());
  ASSERT_TRUE(inserted.has_value()) << inserted.error().to_string();
  // Counts insertions only: the three repaired rows are not included. The one new row is the
  // shared Squat, as the custom one does not stand in for it.
  EXPECT_EQ(*inserted, 1U);
  // The rows come in id order, so the repaired ones keep their places and the new shared Squat is
  // last, after the untouched custom Squat with its NULL catalog_id.
  EXPECT_EQ(exercise_rows(conn), (std::vector<std::string>{
                                     "Bench Press|chest|barbell|fx:bench|0",
                                     "Rowing Machine|rowing|machine|fx:row|0",
                                     "Squat|legs|barbell|NULL|1",
                                     "Plank|core|NULL|fx:plank|0",
                                     "Deadlift|back|barbell|fx:deadlift|0",
                                     "Squat|legs|barbell|fx:squat|0",
                                 }));
  // Plank, up to date, and the custom Squat were not written.
  auto touched = db::query_rows(conn, "SELECT group_concat(id) FROM (SELECT id FROM touched ORDER BY id)", {});
  ASSERT_TRUE(touched.has_value());
  // Row 1 gains its id and proper name, row 2 its new name, row 5 its equipment. In SQL a plain <>
  // between NULL and 'barbell' is not true, so a comparison written that way would miss row 5. An
  // id listed twice would mean that a row was updated twice.
  EXPECT_EQ(touched->at(0).values().at(0).as_text(), "1,2,5");
}

// Counts the rows of each INSERT into exercises that SQLite starts (5 bound values per row). Trigger programs
// are reported with their name after "--" and are not statements of their own.
int record_insert(unsigned /*type*/, void* context, void* statement, void* text) {
  // For this kind of trace event SQLite passes the prepared statement as the third argument and
  // its SQL text as the fourth.
  auto* stmt = static_cast<sqlite3_stmt*>(statement);
  if (std::string_view(static_cast<const char*>(text)).starts_with("INSERT INTO exercises")) {
    // With five values per row, a statement with 500 parameters counts as 100 rows. The context is
    // the vector given when the trace was set.
    static_cast<std::vector<int>*>(context)->push_back(sqlite3_bind_parameter_count(stmt) / 5);
  }
  return 0;
}

// Watches the statements themselves, since the number of inserted rows alone would be the same for
// any batch size.
TEST(ExerciseSeeding, InsertsMissingEntriesAHundredRowsAtATime) {
  db::Connection conn = migrated_memory();
  exec(conn, "DELETE FROM exercises");
  std::vector<CatalogExercise> catalog;
  for (int i = 0; i < 250; ++i) {
    // Three digits with leading zeros make ids and names unique and let them sort in the order of
    // i.
    catalog.push_back(entry(fmt::format("fx:{:03}", i), fmt::format("Fixture {:03}", i), ExerciseCategory::Other,
                            std::nullopt));
  }
  std::vector<int> batches;
  sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, record_insert, &batches);
  auto inserted = exercise_repo::ensure_catalog_seeded(conn, catalog);
  // Switches the trace off as soon as the seeding is done, so that the connection no longer holds
  // a pointer to batches, which is destroyed before it.
  sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
  ASSERT_TRUE(inserted.has_value()) << inserted.error().to_string();
  EXPECT_EQ(*inserted, 250U);
  // 250 entries make two full batches and a rest of 50; the rest must not be lost, which the
  // lookup of the last entry below confirms.
  EXPECT_EQ(batches, (std::vector<int>{100, 100, 50}));
  EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM exercises WHERE name = 'Fixture 249' AND catalog_id = 'fx:249'"), 1);
}

// Six rows that differ in is_custom, user and owner key, so that each visibility rule has rows to
// let through and rows to hold back.
class ExerciseVisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exec(conn_, "DELETE FROM exercises");
    // The arguments follow the order id, name, custom, user, owner key. Rows 1 and 5 are shared, 2
    // and 3 belong to user 1 under different keys, 4 is custom without an owner, and 6 has the key
    // of row 2 but another user.
    auto row = [](std::int64_t id, std::string name, bool custom, std::optional<std::int64_t> user,
                  std::optional<std::string> owner) {
      return exercise::Model{.id = id, .name = std::move(name), .category = ExerciseCategory::Other,
                             .is_custom = custom, .user_id = user, .owner_key = std::move(owner),
                             .created_at = at("2024-01-01T00:00:00Z")};
    };
    for (const auto& r : {row(1, "Squat", false, std::nullopt, std::nullopt), row(2, "Curl", true, 1, "acct-a"),
                          row(3, "Arnold Press", true, 1, "acct-b"), row(4, "Burpee", true, std::nullopt, std::nullopt),
                          row(5, "Bench", false, std::nullopt, std::nullopt), row(6, "Lunge", true, 2, "acct-a")}) {
      put(conn_, exercise::kMapping, r);
    }
  }
  // A new fixture object is made for each test, so each one gets its own database and cannot see
  // the rows of another.
  db::Connection conn_ = migrated_memory();
};

// With user 1 and "acct-a", row 3 fails on the key, row 6 on the user, and row 4 has neither. What
// remains sorts by name as Bench, Curl, Squat: "5,2,1". Without a key the user's rows under both
// keys appear, and row 4 as well.
TEST_F(ExerciseVisibilityTest, ListsWhatEachScopeMaySee) {
  struct Case {
    std::optional<std::int64_t> user;
    std::optional<std::string_view> owner;
    std::string_view expect;  // ids in name order
  };
  const Case cases[] = {
      {1, "acct-a", "5,2,1"},             // shared rows and the account's own
      {1, std::nullopt, "3,5,4,2,1"},     // the user's rows of any key and every row without a user
      {std::nullopt, "acct-a", "5,1"},    // shared rows only
      {std::nullopt, std::nullopt, "5,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    auto listed = exercise_repo::list_visible(conn_, c.user, c.owner);
    ASSERT_TRUE(listed.has_value()) << listed.error().to_string();
    EXPECT_EQ(ids_of(*listed), c.expect);
  }
}

TEST_F(ExerciseVisibilityTest, LoadsOnlyVisibleIds) {
  // Rows 3, 4 and 6 exist but are hidden from this scope, and 99 does not exist. Both kinds are
  // left out silently, so a caller cannot tell them apart and must compare the result with what it
  // asked for.
  const std::vector<std::int64_t> ids = {1, 2, 3, 4, 6, 99};
  auto found = exercise_repo::list_by_ids(conn_, ids, 1, "acct-a");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(ids_of(*found), "1,2");
  // An empty list of ids is a valid request that gives an empty result, not an error and not the
  // full list.
  auto none = exercise_repo::list_by_ids(conn_, {}, 1, "acct-a");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace orlix::fitness
