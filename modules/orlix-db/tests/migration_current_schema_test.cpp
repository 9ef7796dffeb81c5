// The current schema that a fresh file runs instead of the schema history: it must leave exactly what the
// history leaves, object for object and row for row, and record the same migrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// Every schema object as "type|name|table|sql", sorted: the order of creation is not part of the schema.
std::vector<std::string> schema_objects(Connection& conn) {
  std::vector<std::string> objects =
      rows(conn, "SELECT type, name, tbl_name, coalesce(sql, '-') FROM sqlite_schema");
  std::sort(objects.begin(), objects.end());
  return objects;
}

// The times (as CURRENT_TIMESTAMP writes them) of the seconds between two moments.
struct Moments {
  std::vector<std::string> seconds;
};
Moments moments_between(Connection& conn, std::int64_t first, std::int64_t last) {
  Moments m;
  for (std::int64_t s = first; s <= last; ++s) {
    m.seconds.push_back(value(conn, fmt::format("SELECT datetime({}, 'unixepoch')", s)));
  }
  return m;
}

// The rows of every table but the bookkeeping one (whose times differ), FTS5's and SQLite's own included,
// each table's rows sorted. A time within `run` reads "<now>": rows dated when the database was made compare
// equal across databases made a second apart, while a time from elsewhere (the build) stays visible.
std::vector<std::string> table_contents(Connection& conn, const Moments& run) {
  std::vector<std::string> out;
  for (const std::string& table :
       rows(conn, "SELECT name FROM sqlite_schema WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' "
                  "AND name <> 'schema_migrations' ORDER BY name")) {
    std::vector<std::string> content = rows(conn, fmt::format("SELECT * FROM \"{}\"", table));
    for (std::string& row : content) {
      for (const std::string& second : run.seconds) {
        for (auto at = row.find(second); at != std::string::npos; at = row.find(second, at)) {
          row.replace(at, second.size(), "<now>");
        }
      }
    }
    std::sort(content.begin(), content.end());
    for (std::string& row : content) out.push_back(table + ": " + row);
    if (content.empty()) out.push_back(table + ": (empty)");
  }
  return out;
}

std::vector<std::string> recorded_versions(Connection& conn) {
  return rows(conn, "SELECT version FROM schema_migrations ORDER BY rowid");
}

TEST(MigrationCurrentSchema, LeavesWhatTheHistoryLeaves) {
  Connection fresh = open_memory();
  const std::int64_t started = std::stoll(value(fresh, "SELECT unixepoch()"));
  migrate(fresh, {});  // creates nothing but the bookkeeping table: the file stays fresh
  auto applied = Migrator::up(fresh);
  ASSERT_TRUE(applied.has_value()) << applied.error().to_string();

  Connection replayed = open_memory();
  migrate(replayed, Migrator::migrations());
  Connection upgraded = open_memory();
  migrate(upgraded, first_migrations(40));
  ASSERT_TRUE(Migrator::up(upgraded).has_value());

  std::vector<std::string> names;
  for (const Migration& m : Migrator::migrations()) names.push_back(m.name);
  EXPECT_EQ(*applied, names);
  EXPECT_EQ(recorded_versions(fresh), names);

  const Moments run = moments_between(fresh, started, std::stoll(value(fresh, "SELECT unixepoch()")));
  const auto objects = schema_objects(fresh);
  const auto contents = table_contents(fresh, run);
  // The rows the history creates are dated when the file is made, not when the script was written.
  EXPECT_EQ(value(fresh, "SELECT count(*) FROM lists"), "3");
  for (const std::string& row : contents) {
    if (row.starts_with("lists:") || row.starts_with("user_templates:")) {
      EXPECT_NE(row.find("<now>"), std::string::npos) << row;
    }
  }
  ASSERT_GT(objects.size(), 200u);
  for (auto* other : {&replayed, &upgraded}) {
    SCOPED_TRACE(other == &replayed ? "replayed in one run" : "replayed in two runs");
    EXPECT_EQ(schema_objects(*other), objects);
    EXPECT_EQ(table_contents(*other, run), contents);
    EXPECT_EQ(recorded_versions(*other), names);
    EXPECT_EQ(value(*other, "PRAGMA user_version"), value(fresh, "PRAGMA user_version"));
  }
  EXPECT_EQ(rows(fresh, "PRAGMA foreign_key_check"), std::vector<std::string>{});
  EXPECT_EQ(try_exec(fresh, "INSERT INTO notes_fts(notes_fts) VALUES ('integrity-check')"), "ok");
}

}  // namespace
}  // namespace orlix::db
