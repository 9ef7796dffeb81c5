// A connection keeps the statements it compiled once their Statement is gone and hands them out again for
// the same text: what a reused one may carry over from its last use (nothing), how it follows the schema,
// how many are kept, and that they end with the connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db_test_support.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/connection.h"

namespace orlix::db {
namespace {

using testing::exec;
using testing::open_memory;

// The statements of the connection that are not finalized: those kept and those in use.
std::size_t compiled_statements(const Connection& conn) {
  std::size_t count = 0;
  for (sqlite3_stmt* st = sqlite3_next_stmt(conn.handle(), nullptr); st != nullptr;
       st = sqlite3_next_stmt(conn.handle(), st)) {
    ++count;
  }
  return count;
}

Statement prepared(Connection& conn, std::string_view sql) {
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st.has_value()) << st.error().to_string();
  return std::move(st).value();
}

// The values of the next row, or nothing when the statement is done or fails (the test fails then too).
std::optional<std::vector<SqlValue>> next_values(Statement& st) {
  auto row = st.step();
  EXPECT_TRUE(row.has_value()) << row.error().to_string();
  if (!row || !*row) return std::nullopt;
  return (*row)->values();
}

std::vector<SqlValue> integers(std::initializer_list<std::int64_t> values) {
  std::vector<SqlValue> out;
  for (std::int64_t v : values) out.emplace_back(v);
  return out;
}

TEST(StatementReuseTest, AReusedStatementCarriesNothingOverFromItsLastUse) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  constexpr std::string_view kPair = "SELECT ?1 AS a, ?2 AS b";
  {
    Statement st = prepared(conn, kPair);
    st.bind(1, std::int64_t{7}).bind(2, std::string_view("stale"));
    EXPECT_EQ(next_values(st), (std::vector<SqlValue>{SqlValue(std::int64_t{7}), SqlValue("stale")}));
  }
  ASSERT_EQ(compiled_statements(conn), 1u) << "kept once its Statement is gone";
  {
    Statement st = prepared(conn, kPair);
    EXPECT_EQ(compiled_statements(conn), 1u) << "the kept statement is handed out, not compiled again";
    st.bind(1, std::int64_t{8});
    EXPECT_EQ(next_values(st), (std::vector<SqlValue>{SqlValue(std::int64_t{8}), SqlValue()}));
  }
  // Given back in the middle of its rows, it starts from the first one again.
  constexpr std::string_view kAll = "SELECT n FROM t ORDER BY n";
  {
    Statement st = prepared(conn, kAll);
    EXPECT_EQ(next_values(st), integers({1}));
    EXPECT_EQ(next_values(st), integers({2}));
  }
  {
    Statement st = prepared(conn, kAll);
    EXPECT_EQ(next_values(st), integers({1}));
  }
  // A failed bind is the failing user's alone.
  {
    Statement st = prepared(conn, kPair);
    st.bind(3, std::int64_t{1});
    EXPECT_FALSE(st.step());
  }
  Statement st = prepared(conn, kPair);
  EXPECT_EQ(next_values(st), (std::vector<SqlValue>{SqlValue(), SqlValue()}));
}

// A kept statement is compiled again for the schema it meets: new columns show, a dropped table fails the
// run as any statement would, and the same text works again once the table is back.
TEST(StatementReuseTest, AKeptStatementFollowsTheSchema) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);");
  const auto first_row_names = [&]() -> std::vector<std::string> {
    Statement st = prepared(conn, "SELECT * FROM t");
    auto row = st.step();
    if (!row) return {"error: " + row.error().to_string()};
    if (!*row) return {};
    return (*row)->column_names();
  };
  EXPECT_EQ(first_row_names(), std::vector<std::string>{"a"});
  exec(conn, "ALTER TABLE t ADD COLUMN b TEXT");
  EXPECT_EQ(first_row_names(), (std::vector<std::string>{"a", "b"}));
  exec(conn, "DROP TABLE t");
  EXPECT_EQ(first_row_names(),
            std::vector<std::string>{"error: Database error: Query Error: no such table: t (code 1)"});
  exec(conn, "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('back');");
  EXPECT_EQ(first_row_names(), std::vector<std::string>{"x"});
}

TEST(StatementReuseTest, ATextInUseIsCompiledAgainForASecondUser) {
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2);");
  constexpr std::string_view kAll = "SELECT n FROM t ORDER BY n";
  {
    Statement outer = prepared(conn, kAll);
    Statement inner = prepared(conn, kAll);
    EXPECT_EQ(next_values(outer), integers({1}));
    EXPECT_EQ(next_values(inner), integers({1}));
    EXPECT_EQ(next_values(outer), integers({2}));
  }
  EXPECT_EQ(compiled_statements(conn), 1u) << "one statement of a text is kept";
}

// Past the bound, the statements given back longest ago go first.
TEST(StatementReuseTest, TheTextsUsedLastAreKept) {
  auto conn = open_memory();
  const auto text = [](std::size_t i) { return "SELECT " + std::to_string(i); };
  std::size_t texts = 0;
  for (; compiled_statements(conn) == texts && texts < 1000; ++texts) prepared(conn, text(texts));
  const std::size_t bound = compiled_statements(conn);
  ASSERT_GT(bound, 10u);
  ASSERT_LT(bound, texts) << "the kept statements are bounded";
  {
    Statement last = prepared(conn, text(texts - 1));
    EXPECT_EQ(compiled_statements(conn), bound) << "the last text is kept";
  }
  Statement first = prepared(conn, text(0));
  EXPECT_EQ(compiled_statements(conn), bound + 1) << "the first text was let go";
}

// The kept statements are finalized with the connection, so the file closes (its log folded in and
// removed) when the connection goes; a statement still in use keeps it open until it goes too, and a
// connection moved elsewhere takes its statements along.
TEST(StatementReuseTest, KeptStatementsEndWithTheirConnection) {
  orlix::testing::TempDir dir;
  const std::string file = (dir.path() / "orlix.db").string();
  const std::filesystem::path log = file + "-wal";
  constexpr std::string_view kAll = "SELECT n FROM t";
  {
    auto opened = Connection::open(file);
    ASSERT_TRUE(opened) << opened.error().to_string();
    exec(*opened, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);");
    prepared(*opened, kAll);
    Connection moved = std::move(*opened);
    {
      Statement again = prepared(moved, kAll);
      EXPECT_EQ(compiled_statements(moved), 1u) << "the moved connection hands out what it kept";
    }
    ASSERT_TRUE(std::filesystem::exists(log));
  }
  EXPECT_FALSE(std::filesystem::exists(log)) << "a kept statement held the file open";

  std::optional<Statement> in_use;
  {
    auto conn = Connection::open(file);
    ASSERT_TRUE(conn) << conn.error().to_string();
    exec(*conn, "INSERT INTO t VALUES (2)");
    in_use = prepared(*conn, kAll);
  }
  EXPECT_TRUE(std::filesystem::exists(log));
  EXPECT_EQ(next_values(*in_use), integers({1}));
  in_use.reset();
  EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
}  // namespace orlix::db
