// Helpers of the entity tests: records rendered as text through their mappings, round trips on a
// migrated database, and the columns a migrated table really has.
#pragma once

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <set>
#include <string>
#include <string_view>

#include "migration_test_support.h"
#include "repository_test_support.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::testing {

// Like render(), but blobs show their bytes, so that two embeddings of the same size still differ.
inline std::string render_exact(const SqlValue& v) {
  if (v.storage_class() != StorageClass::Blob) return render(v);
  std::string out = "x'";
  for (std::uint8_t b : v.as_blob().bytes) out += fmt::format("{:02x}", b);
  return out + "'";
}

// "column=value, ..." in column order, each value as the record would write it. Two records render the
// same exactly when every column would be written with the same value.
template <class M, class R>
std::string render_record(const M& mapping, const R& record) {
  ChangeSet changes = mapping.change_set_of(record);
  std::string out;
  for (std::size_t i = 0; i < changes.entries().size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}={}", changes.table().columns[i].name, render_exact(changes.entries()[i].value));
  }
  return out;
}

// Inserts `record` with every column written (absent optionals as NULL) and checks that the row read back
// is the same record. Records are compared field by field: the rendered texts alone, both made through the
// mapping under test, would not show two columns mapped to one field.
template <class M, class R>
void expect_round_trip(Connection& conn, const M& mapping, const R& record) {
  auto stored = mapping.insert(conn, mapping.change_set_of(record));
  ASSERT_TRUE(stored.has_value()) << stored.error().to_string();
  EXPECT_TRUE(*stored == record) << "stored:  " << render_record(mapping, *stored)
                                 << "\nwritten: " << render_record(mapping, record);
}

// The column names of a mapping and of the table as the migrations created it.
inline std::set<std::string> mapped_columns(const Table& table) {
  std::set<std::string> out;
  for (const Column& c : table.columns) out.emplace(c.name);
  return out;
}
inline std::set<std::string> schema_columns(Connection& conn, std::string_view table) {
  auto names = rows(conn, fmt::format("SELECT name FROM pragma_table_info('{}')", table));
  return {names.begin(), names.end()};
}

// The read of the first row of `sql` through `mapping`: "ok" or the error's display text.
template <class M>
std::string read_outcome(Connection& conn, const M& mapping, std::string_view sql) {
  auto st = conn.prepare(sql);
  if (!st) return st.error().to_string();
  auto row = st->step();
  if (!row) return row.error().to_string();
  if (!*row) return "no row";
  return outcome(mapping.read(**row));
}

}  // namespace orlix::db::testing
