/*
 * Runs the SQLite wrapper against real databases: in memory for most cases, on temporary files
 * where the journal or a second connection matters. Statements are prepared, bound, then stepped
 * or executed, and outcomes are compared as values or as exact error texts. Transactions act on
 * the connection rather than on a handle, so the state of that connection decides whether a new
 * begin starts a whole transaction, becomes a savepoint or is refused. Leaving a braced scope
 * without a commit is how the tests exercise undoing by destruction, so the checks on what was
 * kept come after the closing brace.
 */
#include "orlix/db/connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "db_test_support.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/paged_writes.h"
#include "orlix/db/transaction.h"

namespace orlix::db {
namespace {

using testing::exec;
using testing::open_memory;
using testing::outcome;
using testing::select_row;

// Each bound value must come back with the same storage class and content; empty text and empty blobs
// must not turn into NULL on the way.
TEST(StatementTest, BoundValuesComeBackWithTheirStorageClass) {
  // The integer is the lowest 64-bit value, written as a subtraction because its magnitude does
  // not fit a signed literal. The last blob starts with a zero byte, so a length found by looking
  // for a terminator would lose all of it.
  const SqlValue kValues[] = {
      SqlValue(),
      SqlValue(std::int64_t{-9223372036854775807 - 1}),
      SqlValue(2.5),
      SqlValue(""),
      SqlValue("zürich\n"),
      SqlValue(Blob{}),
      SqlValue(Blob{{0x00, 0xff, 0x10}}),
  };
  auto conn = open_memory();
  auto st = conn.prepare("SELECT ?1 AS v");
  ASSERT_TRUE(st) << st.error().to_string();
  for (const SqlValue& value : kValues) {
    SCOPED_TRACE(to_string(value.storage_class()));
    // One statement serves all the values, so it is reset before each bind: SQLite refuses to bind
    // a statement that has been stepped and not reset.
    st->reset();
    st->bind(1, value);
    auto row = st->step();
    // Two separate checks: the outer one is false when the step failed, the inner one when it ran
    // but gave no row.
    ASSERT_TRUE(row && *row);
    ASSERT_NE((*row)->find("v"), nullptr);
    EXPECT_EQ(*(*row)->find("v"), value);
  }
}

// Names keep the order of the select list, and an unknown name gives a null pointer instead of an
// error, so callers test the pointer before using the value.
TEST(StatementTest, RowsAreLookedUpByColumnName) {
  auto conn = open_memory();
  Row row = select_row(conn, "SELECT 1 AS id, 'a' AS title");
  EXPECT_EQ(row.column_names(), (std::vector<std::string>{"id", "title"}));
  ASSERT_NE(row.find("title"), nullptr);
  EXPECT_EQ(row.find("title")->as_text(), "a");
  EXPECT_EQ(row.find("missing"), nullptr);
}

TEST(StatementTest, ExecuteCountsChangedRowsAndCanRunAgain) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  auto insert = conn.prepare("INSERT INTO t VALUES (?1)");
  ASSERT_TRUE(insert);
  // Unlike the stepped statement above, this one is bound and run twice with no reset between: a
  // finished execute must leave it ready for new values.
  EXPECT_EQ(outcome(insert->bind(1, std::int64_t{4}).execute()), "ok");
  EXPECT_EQ(outcome(insert->bind(1, std::int64_t{5}).execute()), "ok");
  auto update = conn.prepare("UPDATE t SET n = n + 1 WHERE n > ?1");
  ASSERT_TRUE(update);
  auto changed = update->bind(1, std::int64_t{2}).execute();
  ASSERT_TRUE(changed);
  // The table holds 1 to 5 by now, and n > 2 matches 3, 4 and 5, hence three changed rows.
  EXPECT_EQ(*changed, 3);
}

// Every SQLite failure becomes a database error whose kind follows what the caller was doing; a row the
// schema's rules refuse is marked a constraint violation, whichever way the statement ran.
TEST(StatementTest, FailuresCarryTheKindOfTheOperation) {
  auto conn = open_memory();
  // One column refuses a row in four ways: NULL, a value already present (1), a value of 100 or
  // more, and 50 through the trigger. Each case below that violates a rule trips just one of them.
  exec(conn,
       "CREATE TABLE t (n INTEGER NOT NULL UNIQUE CHECK (n < 100)); INSERT INTO t VALUES (1);"
       "CREATE TRIGGER t_refuses_50 BEFORE INSERT ON t WHEN NEW.n = 50 BEGIN SELECT RAISE(ABORT, 'no 50'); END;");
  struct Case {
    const char* name;
    const char* sql;
    // Chooses step() or execute(), and with it Query Error or Execution Error for a failure while
    // running. It plays no part when prepare itself fails: there the kind comes from prepare,
    // Query Error for the SELECT and Execution Error for the INSERT and the blank text.
    bool run_as_query;
    const char* expect;
    // Whether the error counts as a refusal by the schema. The codes in the texts are SQLite's
    // extended ones, whose low byte is the general code: 2067 is 8 * 256 + 19, and 19 means
    // constraint. The cases marked false end in 1 or 21 instead.
    bool constraint;
  };
  const Case kCases[] = {
      {"select that does not compile", "SELECT nope FROM t", true,
       "Database error: Query Error: no such column: nope (code 1)", false},
      {"insert that does not compile", "INSERT INTO missing VALUES (1)", false,
       "Database error: Execution Error: no such table: missing (code 1)", false},
      {"select failing while it runs", "SELECT abs(-9223372036854775807 - 1)", true,
       "Database error: Query Error: integer overflow (code 1)", false},
      {"function failing while it runs", "INSERT INTO t VALUES (json('x'))", false,
       "Database error: Execution Error: malformed JSON (code 1)", false},
      {"constraint violation", "INSERT INTO t VALUES (1)", false,
       "Database error: Execution Error: UNIQUE constraint failed: t.n (code 2067)", true},
      {"not null violation", "INSERT INTO t VALUES (NULL)", false,
       "Database error: Execution Error: NOT NULL constraint failed: t.n (code 1299)", true},
      {"check violation", "INSERT INTO t VALUES (100)", false,
       "Database error: Execution Error: CHECK constraint failed: n < 100 (code 275)", true},
      {"trigger refusal", "INSERT INTO t VALUES (50)", false,
       "Database error: Execution Error: no 50 (code 1811)", true},
      {"violation of a statement read for its rows", "INSERT INTO t VALUES (1) RETURNING n", true,
       "Database error: Query Error: UNIQUE constraint failed: t.n (code 2067)", true},
      {"blank text", "  -- nothing\n", false, "Database error: Execution Error: no statement in the text (code 21)",
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto st = conn.prepare(c.sql);
    // Collects the error from whichever stage produced it, since a case may fail in prepare, step
    // or execute. If no stage fails it stays empty and the assertion below ends the test.
    std::optional<error::Error> failure;
    if (!st) {
      failure = st.error();
    } else if (c.run_as_query) {
      if (auto row = st->step(); !row) failure = row.error();
    } else {
      if (auto changed = st->execute(); !changed) failure = changed.error();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->to_string(), c.expect);
    ASSERT_NE(failure->database_error(), nullptr);
    EXPECT_EQ(failure->database_error()->is_constraint_violation(), c.constraint);
  }
  // The first insert of 2 succeeds and the second repeats it, so the error has to come from a
  // later statement of the script, not only from its first.
  const auto script = conn.execute_script("INSERT INTO t VALUES (2); INSERT INTO t VALUES (2);");
  ASSERT_FALSE(script);
  EXPECT_TRUE(script.error().database_error()->is_constraint_violation()) << "a script's failing statement";
}

// bind() returns the statement so that calls can be chained, which leaves it no way to return an
// error. The statement remembers the failure and hands it over at the next run.
TEST(StatementTest, AFailedBindIsReportedByTheNextRunAndClearedByReset) {
  auto conn = open_memory();
  auto st = conn.prepare("SELECT ?1");
  ASSERT_TRUE(st);
  // The text has a single parameter, so index 1 is accepted and index 2 is out of range.
  st->bind(1, std::int64_t{1}).bind(2, std::int64_t{2});
  EXPECT_EQ(outcome(st->step()), "Database error: Query Error: column index out of range (code 25)");
  // Without this reset the remembered bind error would still stand in the way of the next step.
  st->reset();
  EXPECT_EQ(outcome(st->step()), "ok");
}

TEST(ConnectionTest, ForeignKeysAreEnforcedAndCascadesFire) {
  auto conn = open_memory();
  exec(conn,
       "CREATE TABLE notes (id INTEGER PRIMARY KEY);"
       "CREATE TABLE segments (id INTEGER PRIMARY KEY,"
       "  note_id INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE);"
       "INSERT INTO notes VALUES (1), (2);"
       "INSERT INTO segments (note_id) VALUES (1), (1), (2);");
  // SQLite builds normally leave foreign keys unenforced until a connection asks for them, so
  // opening has to switch them on.
  EXPECT_EQ(select_row(conn, "PRAGMA foreign_keys").values().at(0), SqlValue(std::int64_t{1}));

  exec(conn, "DELETE FROM notes WHERE id = 1");
  // Note 1 owned two of the three segments. Without the cascade all three would still be counted.
  EXPECT_EQ(select_row(conn, "SELECT count(*) AS n FROM segments").values().at(0), SqlValue(std::int64_t{1}));

  // There is no note 99 to refer to, so the insert itself must be refused.
  EXPECT_EQ(outcome(conn.execute_script("INSERT INTO segments (note_id) VALUES (99)")),
            "Database error: Execution Error: FOREIGN KEY constraint failed (code 787)");
}

using orlix::testing::TempDir;

TEST(ConnectionTest, AFileDatabaseKeepsItsRowsAcrossConnections) {
  TempDir dir;
  std::string file = (dir.path() / "orlix.db").string();
  {
    auto conn = Connection::open(file);
    ASSERT_TRUE(conn) << conn.error().to_string();
    exec(*conn, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (7);");
  }
  // The first connection was closed at the brace above, so whatever is read here can only come
  // from the file.
  auto again = Connection::open(file);
  ASSERT_TRUE(again);
  EXPECT_EQ(select_row(*again, "SELECT n FROM t").values().at(0), SqlValue(std::int64_t{7}));
  // Enforcement is a setting of the connection and is not stored in the file, so each open has to
  // make it anew.
  EXPECT_EQ(select_row(*again, "PRAGMA foreign_keys").values().at(0), SqlValue(std::int64_t{1}));
}

// Commits go to a write-ahead log synced in full, so each commit survives a power cut; a read-only
// connection opens the same file without changing it, and sees what a writer committed.
TEST(ConnectionTest, AFileDatabaseLogsAheadAndSyncsEachCommit) {
  TempDir dir;
  const std::string file = (dir.path() / "orlix.db").string();
  auto writer = Connection::open(file);
  ASSERT_TRUE(writer) << writer.error().to_string();
  EXPECT_EQ(select_row(*writer, "PRAGMA journal_mode").values().at(0), SqlValue("wal"));
  EXPECT_EQ(select_row(*writer, "PRAGMA synchronous").values().at(0), SqlValue(std::int64_t{2}));
  exec(*writer, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (7);");

  // The URI form carries mode=ro to SQLite. The writer is still open here, so its commit may be in
  // the log alone, and the reader has to find it there.
  auto reader = Connection::open("file:" + file + "?mode=ro");
  ASSERT_TRUE(reader) << reader.error().to_string();
  EXPECT_EQ(select_row(*reader, "SELECT n FROM t").values().at(0), SqlValue(std::int64_t{7}));
  auto memory = open_memory();
  // An in-memory database cannot use a write-ahead log and keeps its own journal mode. Opening
  // must accept that answer rather than treat it as a failure.
  EXPECT_EQ(select_row(memory, "PRAGMA journal_mode").values().at(0), SqlValue("memory"));
}

TEST(ConnectionTest, AFileThatCannotBeCreatedIsAConnectionError) {
  TempDir dir;
  // SQLite creates a missing file but not the folder it should lie in, so this path cannot be
  // opened.
  auto missing_folder = Connection::open((dir.path() / "absent" / "orlix.db").string());
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().to_string(),
            "Database error: Connection Error: unable to open database file (code 14)");
}

TEST(TransactionTest, CommitKeepsChangesAndAnythingElseRollsBack) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER)");
  auto count = [&] { return select_row(conn, "SELECT count(*) FROM t").values().at(0).as_integer(); };
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx) << tx.error().to_string();
    // The insert goes through conn, not tx: a transaction covers whatever runs on its connection
    // between its begin and its end.
    exec(conn, "INSERT INTO t VALUES (1)");
    EXPECT_EQ(outcome(tx->commit()), "ok");
  }
  EXPECT_EQ(count(), 1);
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx);
    exec(conn, "INSERT INTO t VALUES (2)");
  }  // dropped without commit, as on an early error return
  // The row 2 was visible inside the scope, and the destructor of tx took it back.
  EXPECT_EQ(count(), 1);
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx);
    exec(conn, "INSERT INTO t VALUES (3)");
    EXPECT_EQ(outcome(tx->rollback()), "ok");
    EXPECT_EQ(outcome(tx->commit()), "ok");  // already ended: nothing left to commit
  }
  // The commit after the rollback reported success but must not bring row 3 back.
  EXPECT_EQ(count(), 1);
}

// SQLite's own lower() folds only ASCII letters by default, so opening a connection has to provide
// this function.
TEST(ConnectionTest, UnicodeLowerFoldsLikeTheCoreLowercasing) {
  auto conn = open_memory();
  // Besides the folding, these fix how other inputs behave: empty text stays empty, a number is
  // taken as its text, and NULL stays NULL. quote() turns that NULL into the text "NULL", so the
  // same text comparison serves every case.
  const struct {
    std::string_view sql;
    std::string_view expected;
  } cases[] = {
      {"unicode_lower('ÉCARTÉ Bizarre')", "écarté bizarre"},
      {"unicode_lower('ΟΔΟΣ')", "οδος"},  // a final sigma at the end of the word
      {"unicode_lower('ŒUVRE ÇA')", "œuvre ça"},
      {"unicode_lower('')", ""},
      {"unicode_lower(42)", "42"},
      {"quote(unicode_lower(NULL))", "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const Row row = select_row(conn, "SELECT " + std::string(c.sql) + " AS v");
    EXPECT_EQ(row.find("v")->as_text(), c.expected);
  }
  // Folding changes case but keeps accents: 'Élodie' becomes 'élodie' and matches, while 'elodie'
  // does not, which gives a count of 1.
  exec(conn, "CREATE TABLE names (name TEXT); INSERT INTO names VALUES ('Élodie'), ('elodie');");
  EXPECT_EQ(select_row(conn, "SELECT count(*) AS n FROM names WHERE unicode_lower(name) = 'élodie'").values().at(0),
            SqlValue(std::int64_t{1}));
}

TEST(TransactionTest, AfterCommitActionsRunOnlyForWritesThatStay) {
  auto conn = open_memory();
  std::vector<std::string> ran;
  conn.after_commit([&] { ran.push_back("outside"); });
  EXPECT_EQ(ran, std::vector<std::string>{"outside"}) << "outside a transaction the write is already permanent";

  const struct {
    std::string_view name;
    bool commit;
  } cases[] = {{"committed", true}, {"rolled back", false}, {"dropped", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    {
      auto tx = Transaction::begin(conn);
      ASSERT_TRUE(tx);
      conn.after_commit([&] { ran.push_back("first"); });
      conn.after_commit([&] { ran.push_back("second"); });
      // With a transaction open the actions are only queued. Running them at once would announce
      // writes that may still be undone.
      EXPECT_TRUE(ran.empty());
      if (c.commit) {
        EXPECT_EQ(outcome(tx->commit()), "ok");
      } else if (c.name == "rolled back") {
        EXPECT_EQ(outcome(tx->rollback()), "ok");
      }
    }
    // After a commit the actions run once each, in the order they were given. After a rollback or
    // a drop none may run.
    const std::vector<std::string> expected = c.commit ? std::vector<std::string>{"first", "second"} : std::vector<std::string>{};
    EXPECT_EQ(ran, expected);
  }
  ran.clear();
  // The last two cases ended with actions still queued. If undoing had not emptied the queue, this
  // empty transaction's commit would run them.
  auto tx = Transaction::begin(conn);
  ASSERT_TRUE(tx);
  ASSERT_TRUE(tx->commit());
  EXPECT_TRUE(ran.empty()) << "a later transaction runs nothing left over";
}

// Inside a batch each unit's transaction is a savepoint: a unit rolled back (or dropped) undoes itself and
// its after-commit actions alone, the rest waits for the batch's commit, and a batch dropped undoes them all.
TEST(TransactionTest, UnitsOfABatchCommitTogetherAndRollBackAlone) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER)");
  // Lists the rows in order as the batch's own connection sees them, uncommitted ones included.
  // group_concat over no rows gives NULL, which is turned into empty text so that an emptied table
  // compares as "".
  const auto values = [&] {
    auto st = conn.prepare("SELECT group_concat(n, ',') FROM (SELECT n FROM t ORDER BY n)");
    auto row = st->step();
    const SqlValue& v = (*row)->values().at(0);
    return v.storage_class() == StorageClass::Null ? std::string() : v.as_text();
  };
  std::vector<std::string> ran;
  // Does one unit of work in its own transaction. With keep false nothing ends tx, so its
  // destructor undoes the insert and discards the action when the lambda returns.
  const auto unit = [&](int n, bool keep) {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx) << tx.error().to_string();
    exec(conn, "INSERT INTO t VALUES (" + std::to_string(n) + ")");
    // n is captured by value because the action may run long after this call has returned; ran is
    // captured by reference and has to outlive it.
    conn.after_commit([&ran, n] { ran.push_back(std::to_string(n)); });
    if (keep) { EXPECT_EQ(outcome(tx->commit()), "ok"); }
  };
  // Both rounds use the same connection, so the second also shows that a finished batch leaves
  // nothing behind that would stop the next.
  for (const bool commit_batch : {true, false}) {
    SCOPED_TRACE(commit_batch ? "batch committed" : "batch dropped");
    exec(conn, "DELETE FROM t");
    ran.clear();
    {
      auto batch = Transaction::begin_batch(conn);
      ASSERT_TRUE(batch) << batch.error().to_string();
      unit(1, true);
      unit(2, false);
      unit(3, true);
      // Unit 2 has undone itself alone. 1 and 3 are visible here because the query runs on the
      // connection that wrote them.
      EXPECT_EQ(values(), "1,3");
      EXPECT_TRUE(ran.empty()) << "nothing is permanent before the batch commits";
      if (commit_batch) { EXPECT_EQ(outcome(batch->commit()), "ok"); }
    }
    // Units 1 and 3 ended with a successful commit, yet a dropped batch undoes them too: inside a
    // batch a unit's commit is only provisional.
    EXPECT_EQ(values(), commit_batch ? "1,3" : "");
    EXPECT_EQ(ran, commit_batch ? (std::vector<std::string>{"1", "3"}) : std::vector<std::string>{});
  }
  // After the batch a transaction is a whole one again, and commits at once.
  unit(4, true);
  EXPECT_EQ(ran, std::vector<std::string>{"4"});
  auto outer = Transaction::begin(conn);
  ASSERT_TRUE(outer);
  EXPECT_FALSE(Transaction::begin_batch(conn)) << "a batch does not start inside a transaction";
}

// A batch's savepoint journals stay in memory while it is open; whichever way it ends (or fails to begin),
// every other transaction journals as usual again, so that one statement changing many pages spills to a file.
TEST(TransactionTest, ABatchKeepsItsJournalsInMemoryOnlyWhileItIsOpen) {
  TempDir dir;
  auto opened = Connection::open((dir.path() / "t.db").string());
  ASSERT_TRUE(opened) << opened.error().to_string();
  Connection& conn = *opened;
  exec(conn, "CREATE TABLE t (n INTEGER)");
  const auto temp_store = [&] { return select_row(conn, "PRAGMA temp_store").values().at(0).as_integer(); };
  ASSERT_EQ(temp_store(), 0);
  // The "drop" round matches neither condition inside the scope, so the batch is ended by its
  // destructor.
  for (const std::string ending : {"commit", "rollback", "drop"}) {
    SCOPED_TRACE(ending);
    {
      auto batch = Transaction::begin_batch(conn);
      ASSERT_TRUE(batch) << batch.error().to_string();
      EXPECT_EQ(temp_store(), 2);
      // Gives the batch a savepoint with a real write in it, so that the setting is restored after
      // work and not only after an empty batch.
      auto unit = Transaction::begin(conn);
      ASSERT_TRUE(unit);
      exec(conn, "INSERT INTO t VALUES (1)");
      ASSERT_EQ(outcome(unit->commit()), "ok");
      if (ending == "commit") { EXPECT_EQ(outcome(batch->commit()), "ok"); }
      if (ending == "rollback") { EXPECT_EQ(outcome(batch->rollback()), "ok"); }
    }
    // Checked after the scope, when all three endings are complete. A setting left at 2 would
    // apply to every later transaction on this connection.
    EXPECT_EQ(temp_store(), 0);
    auto whole = Transaction::begin(conn);
    ASSERT_TRUE(whole);
    EXPECT_EQ(temp_store(), 0) << "a transaction of its own journals as usual";
    ASSERT_EQ(outcome(whole->commit()), "ok");
  }
  // Each of the three rounds inserted one row, and only the round that committed its batch kept
  // it.
  EXPECT_EQ(select_row(conn, "SELECT count(*) FROM t").values().at(0).as_integer(), 1);
  {
    auto outer = Transaction::begin(conn);
    ASSERT_TRUE(outer);
    // The refusal must come without a lasting switch of the setting, since no batch object exists
    // that could restore it later.
    EXPECT_FALSE(Transaction::begin_batch(conn));
    EXPECT_EQ(temp_store(), 0) << "a batch that could not begin leaves the setting as it was";
  }
}

// Full pages are committed as they fill; dropping the writer (as a crash would) undoes the open page alone.
TEST(PagedWritesTest, FullPagesStayAndTheOpenOneGoesUnlessCommitted) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER)");
  const auto count = [&] { return select_row(conn, "SELECT count(*) FROM t").values().at(0).as_integer(); };
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    exec(conn, "DELETE FROM t");
    {
      // A page holds two units here, so the five units below fill two pages and leave the third
      // half full.
      auto pages = PagedWrites::begin(conn, 2);
      ASSERT_TRUE(pages) << pages.error().to_string();
      for (int n = 1; n <= 5; ++n) {
        auto unit = Transaction::begin(conn);  // a unit's own transaction is a savepoint of the page
        ASSERT_TRUE(unit) << unit.error().to_string();
        exec(conn, "INSERT INTO t VALUES (" + std::to_string(n) + ")");
        ASSERT_EQ(outcome(unit->commit()), "ok");
        // Called after the unit's own commit, because the call may commit the whole page. unit is
        // still in scope at that moment but has ended, so its destructor has nothing left to undo.
        ASSERT_EQ(outcome(pages->unit_done()), "ok");
      }
      if (commit) { EXPECT_EQ(outcome(pages->commit()), "ok"); }
    }
    // Units 1 to 4 were committed as pages 1-2 and 3-4. Unit 5 sits in the open page, so it counts
    // only when commit() closes that page: 5 rows, otherwise 4.
    EXPECT_EQ(count(), commit ? 5 : 4);
  }
}

TEST(TransactionTest, TransactionsDoNotNest) {
  auto conn = open_memory();
  auto outer = Transaction::begin(conn);
  ASSERT_TRUE(outer);
  // Outside a batch a second begin is not turned into a savepoint. It fails with SQLite's own
  // message, so forgotten nesting shows up at once.
  auto inner = Transaction::begin(conn);
  ASSERT_FALSE(inner);
  EXPECT_EQ(inner.error().to_string(),
            "Database error: Execution Error: cannot start a transaction within a transaction (code 1)");
}

// A part inside a transaction keeps or undoes only its own writes and the after-commit actions given
// meanwhile; whatever it keeps still waits for the transaction's end.
TEST(TransactionPartTest, APartOfATransactionEndsOnItsOwn) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER)");
  // coalesce turns the NULL that group_concat gives for an empty table into "", the text expected
  // when everything was undone.
  const auto rows = [&] {
    return select_row(conn, "SELECT coalesce(group_concat(n, ','), '') AS v FROM (SELECT n FROM t ORDER BY n)")
        .values().at(0).as_text();
  };
  enum class End { Release, Rollback, Drop };
  // Row 1 and the action "outer" belong to the transaction, row 2 and "part" to the part. Undoing
  // the part removes only the second pair; undoing the transaction removes both, even if the part
  // was released.
  const struct {
    const char* name;
    End part;
    bool commit;
    const char* rows;
    std::vector<std::string> ran;
  } cases[] = {
      {"released, committed", End::Release, true, "1,2", {"outer", "part"}},
      {"rolled back, committed", End::Rollback, true, "1", {"outer"}},
      {"dropped, committed", End::Drop, true, "1", {"outer"}},
      {"released, transaction rolled back", End::Release, false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(conn, "DELETE FROM t");
    // Declared outside the transaction's scope, because the queued actions hold a reference to it
    // and commit runs them.
    std::vector<std::string> ran;
    {
      auto tx = Transaction::begin(conn);
      ASSERT_TRUE(tx);
      exec(conn, "INSERT INTO t VALUES (1)");
      conn.after_commit([&] { ran.push_back("outer"); });
      {
        auto part = Transaction::begin_part(conn);
        ASSERT_TRUE(part) << part.error().to_string();
        exec(conn, "INSERT INTO t VALUES (2)");
        conn.after_commit([&] { ran.push_back("part"); });
        if (c.part == End::Release) {
          EXPECT_EQ(outcome(part->commit()), "ok");
        } else if (c.part == End::Rollback) {
          EXPECT_EQ(outcome(part->rollback()), "ok");
        }
      }
      // Holds for a released part as well: its commit passes the action on to the transaction and
      // does not run it.
      EXPECT_TRUE(ran.empty());
      // When commit is false nothing ends tx explicitly, and its destructor undoes the work.
      if (c.commit) {
        EXPECT_EQ(outcome(tx->commit()), "ok");
      }
    }
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(ran, c.ran);
  }
}

TEST(TransactionPartTest, OutsideATransactionItIsOneOfItsOwn) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER)");
  {
    // No transaction is open yet, so this part has to start one itself. That is why the plain
    // begin below is refused.
    auto part = Transaction::begin_part(conn);
    ASSERT_TRUE(part);
    EXPECT_FALSE(Transaction::begin(conn)) << "the part holds a transaction";
    // Parts may nest where whole transactions may not. The inner one must end before the outer, as
    // it does below.
    auto inner = Transaction::begin_part(conn);
    ASSERT_TRUE(inner);
    exec(conn, "INSERT INTO t VALUES (1)");
    EXPECT_EQ(outcome(inner->commit()), "ok");
    EXPECT_EQ(outcome(part->commit()), "ok");
  }
  // The transaction begun here is a temporary that is dropped at the end of the statement, so the
  // count below runs outside it.
  EXPECT_TRUE(Transaction::begin(conn)) << "released outermost, nothing is left open";
  EXPECT_EQ(select_row(conn, "SELECT count(*) AS n FROM t").values().at(0), SqlValue(std::int64_t{1}));
}

}  // namespace
}  // namespace orlix::db
