/*
 * Checks that an upload candidate is decoded from a result row by column name, with an optional
 * name prefix, and that wrong types and unexpected NULLs are errors. The rows are made by
 * selecting literals, so no table or migration is involved.
 */
#include "orlix/db/upload_candidate_row.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::db {
namespace {

// The select must yield a row, since the step result is dereferenced without testing for the end.
// Decoding happens while the statement and connection are still alive; the candidate is what
// leaves the function.
Result<UploadCandidateRow> read_select(const std::string& select, std::string_view prefix = {}) {
  auto conn = Connection::open(":memory:");
  if (!conn) return conn.error();
  auto st = conn->prepare(select);
  if (!st) return st.error();
  auto row = st->step();
  if (!row) return row.error();
  return UploadCandidateRow::from_row(**row, prefix);
}

TEST(UploadCandidateRow, ReadsByColumnName) {
  struct Case {
    const char* name;
    const char* select;
    const char* prefix;
    const char* expected;  // "id|path|asset|state" or the error's display text
  };
  // The first two cases swap the first two columns, so reading by position would fail one of them.
  // Only asset_id may be NULL. Values are not converted: the text 'x' is no id and the integer 5
  // is no asset.
  const Case cases[] = {
      {"without_asset", "SELECT 'a.wav' AS file_path, 7 AS recording_id, NULL AS asset_id, 'local_only' AS asset_state",
       "", "7|a.wav|-|local_only"},
      {"with_asset", "SELECT 7 AS recording_id, 'a.wav' AS file_path, 'as-1' AS asset_id, 'uploading' AS asset_state",
       "", "7|a.wav|as-1|uploading"},
      {"prefixed",
       "SELECT 7 AS u_recording_id, 'a.wav' AS u_file_path, 'as-1' AS u_asset_id, 'local_only' AS u_asset_state",
       "u_", "7|a.wav|as-1|local_only"},
      {"null_path", "SELECT 7 AS recording_id, NULL AS file_path, NULL AS asset_id, 'local_only' AS asset_state", "",
       "Database error: Type Error: A null value was encountered while decoding file_path"},
      {"text_id", "SELECT 'x' AS recording_id, 'a.wav' AS file_path, NULL AS asset_id, 'local_only' AS asset_state",
       "", "error"},
      {"integer_asset", "SELECT 7 AS recording_id, 'a.wav' AS file_path, 5 AS asset_id, 'local_only' AS asset_state",
       "", "error"},
      {"null_state", "SELECT 7 AS recording_id, 'a.wav' AS file_path, NULL AS asset_id, NULL AS asset_state", "",
       "Database error: Type Error: A null value was encountered while decoding asset_state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_select(c.select, c.prefix);
    std::string got;
    if (read) {
      got = std::to_string(read->recording_id) + "|" + read->file_path + "|" + read->asset_id.value_or("-") + "|" +
            read->asset_state;
    } else {
      // An expected "error" accepts whatever message comes back. A successful read always contains
      // bars, so it can never pass for one.
      got = std::string(c.expected) == "error" ? "error" : read.error().to_string();
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace orlix::db
