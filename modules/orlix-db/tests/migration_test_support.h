// Helpers of the migration tests: databases migrated along a prefix of the schema history, and query
// results rendered as text so that expectations read as tables.
#pragma once

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "db_test_support.h"
#include "orlix/db/migrator.h"
#include "orlix/db/testing/migrated_database.h"

namespace orlix::db::testing {

// The first `count` migrations of the schema history.
inline std::vector<Migration> first_migrations(std::size_t count) {
  const auto& all = Migrator::migrations();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size()))};
}

// The migrations up to and including `name`.
inline std::vector<Migration> migrations_through(std::string_view name) {
  const auto& all = Migrator::migrations();
  auto it = std::find_if(all.begin(), all.end(), [&](const Migration& m) { return m.name == name; });
  EXPECT_NE(it, all.end()) << "no migration " << name;
  return {all.begin(), it == all.end() ? it : it + 1};
}

inline void migrate(Connection& conn, const std::vector<Migration>& list) {
  auto applied = Migrator::up(conn, list);
  ASSERT_TRUE(applied.has_value()) << applied.error().to_string();
}

// A private in-memory database with the whole schema: a copy of the one migrated once per test process.
inline Connection migrated_memory() {
  auto conn = migrated_memory_copy();
  EXPECT_TRUE(conn.has_value()) << (conn ? "" : conn.error().to_string());
  return conn ? std::move(conn).value() : open_memory();
}

// NULL, integers, reals (always with a decimal point or exponent), texts as they are, blobs by size.
inline std::string render(const SqlValue& v) {
  switch (v.storage_class()) {
    case StorageClass::Null: return "NULL";
    case StorageClass::Integer: return std::to_string(v.as_integer());
    case StorageClass::Real: {
      std::string text = fmt::format("{}", v.as_real());
      if (text.find_first_of(".eni") == std::string::npos) text += ".0";
      return text;
    }
    case StorageClass::Text: return v.as_text();
    case StorageClass::Blob: return fmt::format("<blob {}>", v.as_blob().bytes.size());
  }
  return "?";
}

// Every row of `sql`, each as its values joined by "|".
inline std::vector<std::string> rows(Connection& conn, std::string_view sql) {
  std::vector<std::string> out;
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st.has_value()) << (st ? "" : st.error().to_string()) << "\n  in: " << sql;
  if (!st) return out;
  for (;;) {
    auto row = st->step();
    EXPECT_TRUE(row.has_value()) << (row ? "" : row.error().to_string()) << "\n  in: " << sql;
    if (!row || !*row) break;
    std::string line;
    for (std::size_t i = 0; i < (*row)->values().size(); ++i) {
      if (i > 0) line += "|";
      line += render((*row)->values()[i]);
    }
    out.push_back(std::move(line));
  }
  return out;
}

// The single value of a one-row, one-column select.
inline std::string value(Connection& conn, std::string_view sql) {
  auto all = rows(conn, sql);
  EXPECT_EQ(all.size(), 1u) << "in: " << sql;
  return all.empty() ? "" : all.front();
}

// "ok", or the display text of the failure.
inline std::string try_exec(Connection& conn, std::string_view sql) { return outcome(conn.execute_script(sql)); }

}  // namespace orlix::db::testing
