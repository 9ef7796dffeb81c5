// Opening the database: locator rules, the connection pool, and connect/run_migrations on real files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "migration_test_support.h"
#include "orlix/core/log.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/database.h"
#include "orlix/db/locator.h"

namespace orlix::db {
namespace {

using namespace testing;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

using orlix::testing::TempDir;

// Collects the lines of the "orlix_db" target; installed once for the process.
class RecordingSink : public log::Sink {
 public:
  // Keeps a copy of the message, since the view need not outlive the call. Lines of other targets
  // are dropped, and the lock allows logging from several threads.
  void write(log::Level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mu_);
    if (target == "orlix_db") lines_.emplace_back(message);
  }
  // Returns the lines gathered since the previous call and empties the store under the same lock,
  // so no line is lost or reported twice.
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// The first call installs the sink and later calls return the same one. Ownership passes to the
// logger, so the plain pointer is taken before the move and stays usable as long as that sink
// remains installed.
RecordingSink& db_log() {
  static RecordingSink* sink = [] {
    auto owned = std::make_unique<RecordingSink>();
    RecordingSink* raw = owned.get();
    log::install(log::Filter::parse("info").value(), std::move(owned));
    return raw;
  }();
  return *sink;
}

TEST(Locator, TextsBecomeLocators) {
  struct Case {
    const char* text;
    const char* locator;
  };
  // Bare paths gain the sqlite: prefix and mode=rwc. Outer whitespace is cut but inner spaces
  // stay, and a mode already given is kept. Another scheme passes through unchanged; it is
  // parse_locator that refuses it.
  const Case kCases[] = {
      {"/data/orlix.db", "sqlite:/data/orlix.db?mode=rwc"},
      {"  /data/my notes/orlix.db \n", "sqlite:/data/my notes/orlix.db?mode=rwc"},
      {"sqlite:/data/orlix.db", "sqlite:/data/orlix.db?mode=rwc"},
      {"sqlite:/data/orlix.db?mode=ro", "sqlite:/data/orlix.db?mode=ro"},
      {" sqlite::memory: ", "sqlite::memory:?mode=rwc"},
      {"postgres://db.example/orlix", "postgres://db.example/orlix"},
      {"orlix.db", "sqlite:orlix.db?mode=rwc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(locator_for(c.text), c.locator);
  }
}

TEST(Locator, ParsesSqliteLocatorsAndRefusesOthers) {
  struct Case {
    const char* locator;
    const char* outcome;  // path|mode|open text, or the error text
  };
  // Only the last question mark starts the parameters: "/odd?dir/100%#1.db?mode=rwc" keeps the
  // first one in its path. In the URI handed to SQLite ?, % and # are escaped as %3F, %25 and %23,
  // otherwise they would cut the file name short or change it. A missing mode means rwc, and an
  // unknown parameter is an error rather than being ignored.
  const Case kCases[] = {
      {"sqlite:/data/orlix.db?mode=rwc", "/data/orlix.db|rwc|file:///data/orlix.db?mode=rwc"},
      {"sqlite:///data/orlix.db?mode=ro", "/data/orlix.db|ro|file:///data/orlix.db?mode=ro"},
      {"sqlite:data/orlix.db?mode=rw", "data/orlix.db|rw|file:data/orlix.db?mode=rw"},
      {"sqlite:scratch?mode=memory", "scratch|memory|file:scratch?mode=memory"},
      {"sqlite::memory:?mode=rwc", ":memory:|rwc|:memory:"},
      {"sqlite:/odd?dir/100%#1.db?mode=rwc", "/odd?dir/100%#1.db|rwc|file:///odd%3Fdir/100%25%231.db?mode=rwc"},
      {"sqlite:/data/orlix.db", "/data/orlix.db|rwc|file:///data/orlix.db?mode=rwc"},
      {"postgres://db.example/orlix",
       "Database error: Connection Error: unsupported database locator 'postgres://db.example/orlix': only "
       "sqlite: databases can be opened"},
      {"sqlite:/data/orlix.db?mode=rwx",
       "Database error: Connection Error: unknown database open mode 'rwx' (expected rwc, rw, ro or memory)"},
      {"sqlite:/data/orlix.db?cache=shared",
       "Database error: Connection Error: unknown database locator parameter 'cache' in "
       "'sqlite:/data/orlix.db?cache=shared'"},
      {"sqlite:?mode=rwc", "Database error: Connection Error: database locator 'sqlite:?mode=rwc' names no database"},
  };
  // Indexed by the numeric value of the parsed mode, so the order here must follow the order of
  // that enum.
  const char* kModes[] = {"rwc", "rw", "ro", "memory"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.locator);
    auto parsed = parse_locator(c.locator);
    std::string outcome =
        parsed ? fmt::format("{}|{}|{}", parsed->path, kModes[static_cast<int>(parsed->mode)], parsed->open_text())
               : parsed.error().to_string();
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST(Database, FirstStartCreatesAndMigratesTheFileAndTheNextAppliesNothing) {
  RecordingSink& sink = db_log();
  // Other tests in the same process may have logged already. Their lines are discarded so that the
  // exact comparison below sees only this test's.
  sink.take();
  TempDir dir;
  const fs::path file = dir.path() / "orlix.db";

  // The pool and its connection go out of scope at the end of each round, so the second round
  // really reopens the file left by the first.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    auto pool = connect(file.string());
    ASSERT_TRUE(pool.has_value()) << pool.error().to_string();
    ASSERT_TRUE(fs::exists(file));
    auto migrated = run_migrations(**pool);
    ASSERT_TRUE(migrated.has_value()) << migrated.error().to_string();
    auto conn = (*pool)->acquire();
    ASSERT_TRUE(conn.has_value());
    // The history holds one row per known migration after either start; applying any of them twice
    // would break this count or fail.
    EXPECT_EQ(value(**conn, "SELECT count(*) FROM schema_migrations"), std::to_string(Migrator::migrations().size()));
    EXPECT_TRUE(Migrator::up(**conn)->empty());
    // Both starts log the same four lines in this order, even though the second has nothing to
    // apply.
    EXPECT_EQ(sink.take(), (std::vector<std::string>{
                               "Connecting to database using locator: sqlite:" + file.string() + "?mode=rwc",
                               "Database connected successfully", "Running database migrations",
                               "Migrations complete"}));
  }
}

TEST(Database, UnopenableFileFailsWithTheDriversMessage) {
  TempDir dir;
  // The error is expected from connect itself, so the pool has to try a connection right away and
  // not wait for the first acquire.
  auto pool = connect((dir.path() / "missing" / "folder" / "orlix.db").string());
  ASSERT_FALSE(pool.has_value());
  EXPECT_THAT(pool.error().to_string(), HasSubstr("Database error: Connection Error: unable to open database file"));
}

TEST(Database, FailingMigrationIsReportedAsADatabaseError) {
  TempDir dir;
  const std::string file = (dir.path() / "orlix.db").string();
  {
    auto conn = Connection::open(file);
    ASSERT_TRUE(conn.has_value());
    // Prepares a history that already names a migration. The connection closes at the end of the
    // scope, before the pool opens the file.
    exec(*conn, "CREATE TABLE schema_migrations (version varchar NOT NULL PRIMARY KEY, applied_at bigint NOT NULL);"
                "INSERT INTO schema_migrations VALUES ('m20991231_000001_newer', 1);");
  }
  // Connecting still succeeds, because the history is looked at only when the migrations run.
  auto pool = connect(file);
  ASSERT_TRUE(pool.has_value());
  auto migrated = run_migrations(**pool);
  ASSERT_FALSE(migrated.has_value());
  EXPECT_THAT(migrated.error().to_string(), HasSubstr("Database error: Migration Error: "));
}

TEST(Database, ReadOnlyLocatorRefusesWrites) {
  TempDir dir;
  const std::string file = (dir.path() / "orlix.db").string();
  // The file has to exist with its schema first, since a read-only open creates nothing. This pool
  // is a temporary and is gone by the end of the statement.
  ASSERT_TRUE(run_migrations(**connect(file)).has_value());
  auto pool = connect("sqlite:" + file + "?mode=ro");
  ASSERT_TRUE(pool.has_value()) << pool.error().to_string();
  auto conn = (*pool)->acquire();
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(value(**conn, "SELECT count(*) FROM lists"), "3");
  // Reading worked just above, so the refusal concerns the write alone and carries SQLite's own
  // message.
  EXPECT_THAT(try_exec(**conn, "DELETE FROM lists"), HasSubstr("readonly database"));
}

TEST(ConnectionPool, HandsOutUpToTheLimitThenWaitsForAReturn) {
  TempDir dir;
  // A limit of two is quickly used up, and the short timeout keeps the expected failure below from
  // slowing the test.
  auto pool = connect((dir.path() / "orlix.db").string(), {.max_connections = 2,
                                                           .acquire_timeout = std::chrono::milliseconds(20)});
  ASSERT_TRUE(pool.has_value());
  auto first = (*pool)->acquire();
  auto second = (*pool)->acquire();
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ((*pool)->open_count(), 2u);
  // Both connections reach the same file.
  exec(**first, "CREATE TABLE shared (x INTEGER)");
  EXPECT_EQ(value(**second, "SELECT count(*) FROM sqlite_master WHERE name = 'shared'"), "1");

  // Both leases are held by this same thread, so nothing can be returned during the wait and the
  // call has to run into its timeout.
  auto third = (*pool)->acquire();
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error().to_string(),
            "Database error: Failed to acquire connection from pool: all 2 connections stayed in use for 20 ms");

  { auto returned = std::move(*first); }
  // The lease moved into the small scope above was destroyed there, which handed its connection
  // back. It is used again, so the open count stays at 2.
  auto again = (*pool)->acquire();
  EXPECT_TRUE(again.has_value());
  EXPECT_EQ((*pool)->open_count(), 2u);
}

TEST(ConnectionPool, BlockedAcquireTakesTheConnectionHandedBack) {
  // The long timeout keeps the waiting thread from giving up on a slow machine. The limit of 4 is
  // meant to have no effect, as the count of 1 at the end shows.
  auto pool = connect(":memory:", {.max_connections = 4, .acquire_timeout = std::chrono::minutes(5)});
  ASSERT_TRUE(pool.has_value());
  auto held = (*pool)->acquire();
  ASSERT_TRUE(held.has_value());
  exec(**held, "CREATE TABLE marker (x INTEGER)");

  // An in-memory database is private to its connection, so the pool keeps exactly one.
  std::string seen;
  // The thread may ask before or after the lease is returned, and both orders must end the same
  // way. It writes seen, which is read only after join.
  std::thread waiter([&] {
    auto conn = (*pool)->acquire();
    seen = conn ? value(**conn, "SELECT count(*) FROM sqlite_master WHERE name = 'marker'") : conn.error().to_string();
  });
  { auto returned = std::move(*held); }
  waiter.join();
  // A fresh in-memory database would have no marker table and give "0", so "1" shows that the same
  // connection was handed on.
  EXPECT_EQ(seen, "1");
  EXPECT_EQ((*pool)->open_count(), 1u);
}

TEST(ConnectionPool, LeaseKeepsItsPoolAlive) {
  auto pool = connect(":memory:");
  ASSERT_TRUE(pool.has_value());
  auto lease = (*pool)->acquire();
  ASSERT_TRUE(lease.has_value());
  // Drops the test's own reference to the pool. The lease has to hold one itself, or the query
  // below would run on a connection whose pool is gone.
  pool->reset();
  EXPECT_EQ(value(**lease, "SELECT 1"), "1");
}

}  // namespace
}  // namespace orlix::db
