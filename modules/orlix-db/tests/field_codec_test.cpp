#include "orlix/db/field_codec.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>

#include "db_test_support.h"

namespace orlix::db {
namespace {

using testing::exec;
using testing::open_memory;
using testing::select_row;

enum class TaskStatus { Pending, Completed };
inline constexpr auto kTaskStatusTexts = enum_table<TaskStatus>(
    "TaskStatus", {{TaskStatus::Pending, "pending"}, {TaskStatus::Completed, "completed"}});
constexpr const auto& enum_texts(TaskStatus) { return kTaskStatusTexts; }

std::string show(std::int64_t v) { return std::to_string(v); }
std::string show(std::int32_t v) { return std::to_string(v); }
std::string show(double v) { return fmt::format("{}", v); }
std::string show(float v) { return fmt::format("{}", v); }
std::string show(bool v) { return v ? "true" : "false"; }
std::string show(const std::string& v) { return '"' + v + '"'; }
std::string show(const Blob& v) {
  std::string out = "blob";
  for (auto b : v.bytes) out += fmt::format(" {:02x}", b);
  return out;
}
std::string show(time::Timestamp v) { return format_stored_date_time(v); }
std::string show(const OffsetDateTime& v) { return format_stored_date_time(v); }
std::string show(time::Date v) { return time::format_date(v); }
std::string show(TaskStatus v) { return std::string(enum_text(v)); }
template <class T>
std::string show(const std::optional<T>& v) {
  return v ? show(*v) : "absent";
}

// Reads a column of the row as T: "ok:<value>" or "err:<display text>".
template <class T>
std::string read_prefixed(const Row& row, std::string_view prefix, std::string_view column) {
  auto r = read_field<T>(row, prefix, column);
  return r ? "ok:" + show(*r) : "err:" + r.error().to_string();
}
// The same for column `v`.
template <class T>
std::string read_as(const Row& row) {
  return read_prefixed<T>(row, "", "v");
}

struct ReadCase {
  const char* name;
  const char* select;  // evaluated against a table `t` holding one row (price REAL = 1, label TEXT)
  std::function<std::string(const Row&)> read;
  std::string expect;
};

std::string refused(const char* column, const char* stored, const char* accepted) {
  return fmt::format("err:Database error: Query Error: column \"{}\" holds {} where {} is expected", column, stored,
                     accepted);
}

TEST(ReadFieldTest, StoredClassesAreCheckedPerFieldKind) {
  const ReadCase kCases[] = {
      {"integer reads INTEGER", "SELECT 42 AS v", read_as<std::int64_t>, "ok:42"},
      {"integer refuses TEXT", "SELECT '42' AS v", read_as<std::int64_t>, refused("v", "TEXT", "INTEGER")},
      {"integer refuses REAL", "SELECT 42.0 AS v", read_as<std::int64_t>, refused("v", "REAL", "INTEGER")},
      {"32-bit integer refuses what does not fit", "SELECT 2147483648 AS v", read_as<std::int32_t>,
       "err:Database error: Query Error: column \"v\" holds 2147483648, outside the 32-bit integer range"},
      {"32-bit integer reads its minimum", "SELECT -2147483648 AS v", read_as<std::int32_t>, "ok:-2147483648"},
      {"REAL column holding 1.0", "SELECT price AS v FROM t", read_as<double>, "ok:1"},
      {"float refuses an integer literal", "SELECT 1 AS v", read_as<double>, refused("v", "INTEGER", "REAL")},
      {"32-bit float reads REAL", "SELECT 0.5 AS v", read_as<float>, "ok:0.5"},
      {"boolean zero", "SELECT 0 AS v", read_as<bool>, "ok:false"},
      {"boolean any nonzero", "SELECT -3 AS v", read_as<bool>, "ok:true"},
      {"boolean refuses TEXT", "SELECT 'true' AS v", read_as<bool>, refused("v", "TEXT", "INTEGER")},
      {"text reads TEXT", "SELECT label AS v FROM t", read_as<std::string>, "ok:\"tag\""},
      {"text refuses INTEGER", "SELECT 7 AS v", read_as<std::string>, refused("v", "INTEGER", "TEXT")},
      {"text refuses BLOB", "SELECT X'61' AS v", read_as<std::string>, refused("v", "BLOB", "TEXT")},
      {"bytes read BLOB", "SELECT X'00FF' AS v", read_as<Blob>, "ok:blob 00 ff"},
      {"bytes read TEXT as UTF-8", "SELECT 'aé' AS v", read_as<Blob>, "ok:blob 61 c3 a9"},
      {"bytes refuse INTEGER", "SELECT 1 AS v", read_as<Blob>, refused("v", "INTEGER", "BLOB or TEXT")},
      {"date-time refuses BLOB", "SELECT X'00' AS v", read_as<time::Timestamp>,
       refused("v", "BLOB", "TEXT, INTEGER or REAL")},
      {"date-time text that is no date-time", "SELECT 'soon' AS v", read_as<time::Timestamp>,
       "err:Database error: Query Error: column \"v\" could not be decoded: \"soon\" is not a date-time"},
      {"date-time with offset reads as UTC", "SELECT '2026-07-19T10:05:03+02:00' AS v", read_as<OffsetDateTime>,
       "ok:2026-07-19T08:05:03+00:00"},
      {"calendar date", "SELECT '2026-07-19' AS v", read_as<time::Date>, "ok:2026-07-19"},
      {"calendar date that does not exist", "SELECT '2026-02-30' AS v", read_as<time::Date>,
       "err:Database error: Query Error: column \"v\" could not be decoded: no possible date and time matching input"},
      {"calendar date refuses INTEGER", "SELECT 20260719 AS v", read_as<time::Date>, refused("v", "INTEGER", "TEXT")},
      {"enumeration text", "SELECT 'completed' AS v", read_as<TaskStatus>, "ok:completed"},
      {"enumeration text in another case", "SELECT 'Completed' AS v", read_as<TaskStatus>,
       "err:Database error: Type Error: unexpected value for TaskStatus enum: Completed"},
      {"enumeration text with a blank", "SELECT 'pending ' AS v", read_as<TaskStatus>,
       "err:Database error: Type Error: unexpected value for TaskStatus enum: pending "},
      {"enumeration refuses INTEGER", "SELECT 1 AS v", read_as<TaskStatus>, refused("v", "INTEGER", "TEXT")},
  };
  auto conn = open_memory();
  exec(conn, "CREATE TABLE t (price REAL, label TEXT); INSERT INTO t VALUES (1, 'tag');");
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(select_row(conn, c.select)), c.expect);
  }
}

TEST(ReadFieldTest, NullAndMissingColumnsDependOnWhetherTheFieldIsOptional) {
  const ReadCase kCases[] = {
      {"NULL in a required field", "SELECT NULL AS v", read_as<std::string>,
       "err:Database error: Type Error: A null value was encountered while decoding v"},
      {"NULL in an optional field", "SELECT NULL AS v", read_as<std::optional<std::string>>, "ok:absent"},
      {"missing column of a required field", "SELECT 1 AS other", read_as<std::int64_t>,
       "err:Database error: Query Error: no column named \"v\" in the result"},
      {"missing column of an optional field", "SELECT 1 AS other", read_as<std::optional<std::int64_t>>,
       "ok:absent"},
      {"optional field with a value", "SELECT 5 AS v", read_as<std::optional<std::int64_t>>, "ok:5"},
      {"optional field still checks the class", "SELECT 'x' AS v", read_as<std::optional<std::int64_t>>,
       refused("v", "TEXT", "INTEGER")},
      {"optional enumeration still checks the text", "SELECT 'done' AS v", read_as<std::optional<TaskStatus>>,
       "err:Database error: Type Error: unexpected value for TaskStatus enum: done"},
  };
  auto conn = open_memory();
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(select_row(conn, c.select)), c.expect);
  }
}

TEST(ReadFieldTest, APrefixIsPutInFrontOfTheColumnName) {
  auto conn = open_memory();
  Row row = select_row(conn, "SELECT 1 AS id, 2 AS t_id, NULL AS t_note");
  EXPECT_EQ(read_prefixed<std::int64_t>(row, "t_", "id"), "ok:2");
  EXPECT_EQ(read_prefixed<std::int64_t>(row, "", "id"), "ok:1");
  EXPECT_EQ(read_prefixed<std::int64_t>(row, "n_", "id"),
            "err:Database error: Query Error: no column named \"n_id\" in the result");
  EXPECT_EQ(read_prefixed<std::string>(row, "t_", "note"),
            "err:Database error: Type Error: A null value was encountered while decoding t_note");
}

TEST(EncodeFieldTest, EachKindIsWrittenInItsStoredForm) {
  using std::chrono::sys_days;
  using namespace std::chrono_literals;
  const time::Timestamp noon = sys_days{std::chrono::year{2026} / 7 / 19} + 12h;
  EXPECT_EQ(encode_field(true), SqlValue(std::int64_t{1}));
  EXPECT_EQ(encode_field(false), SqlValue(std::int64_t{0}));
  EXPECT_EQ(encode_field(std::int32_t{-4}), SqlValue(std::int64_t{-4}));
  EXPECT_EQ(encode_field(0.5f), SqlValue(0.5));
  EXPECT_EQ(encode_field(TaskStatus::Completed), SqlValue("completed"));
  EXPECT_EQ(encode_field(noon), SqlValue("2026-07-19T12:00:00+00:00"));
  EXPECT_EQ(encode_field(OffsetDateTime{noon, 120min}), SqlValue("2026-07-19T14:00:00+02:00"));
  EXPECT_EQ(encode_field(time::Date{std::chrono::year{2026} / 7 / 19}), SqlValue("2026-07-19"));
  EXPECT_EQ(encode_field(std::optional<std::string>()), SqlValue());
  EXPECT_EQ(encode_field(std::optional<std::string>("x")), SqlValue("x"));
}

}  // namespace
}  // namespace orlix::db
