// Writes the current schema as one SQL script: the schema history replayed into an empty in-memory database,
// then every object and every row it left, in an order that recreates them. A fresh file runs this script
// instead of the history (see Migrator::up), so the build makes it from the migrations on every change.
//   orlix-db-schema-writer <output file>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "orlix/db/connection.h"
#include "orlix/db/migrator.h"

namespace {

using namespace orlix;
using namespace orlix::db;

// The text column `column` of every row of `sql`.
Result<std::vector<std::string>> texts(Connection& conn, std::string_view sql, std::string_view column) {
  auto st = conn.prepare(sql);
  if (!st) return st.error();
  std::vector<std::string> out;
  for (;;) {
    auto row = st->step();
    if (!row) return row.error();
    if (!*row) return out;
    const SqlValue* value = (*row)->find(column);
    out.push_back(value != nullptr && value->storage_class() == StorageClass::Text ? value->as_text() : "");
  }
}

std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The moment the history was replayed, as SQLite's CURRENT_TIMESTAMP, CURRENT_DATE and CURRENT_TIME give it,
// each value quoted as quote() quotes it.
struct ReplayTime {
  std::string first[3];
  std::string last[3];
};
constexpr const char* kNowKeywords[3] = {"CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME"};

Result<std::vector<std::string>> now_values(Connection& conn) {
  std::vector<std::string> values;
  for (const char* keyword : kNowKeywords) {
    auto value = texts(conn, std::string("SELECT quote(") + keyword + ") AS v", "v");
    if (!value) return value.error();
    values.push_back(value->front());
  }
  return values;
}

// One INSERT statement per row of `table`, in rowid order, values written by SQLite's quote(), which gives
// literals that read back as the same values and storage classes. A value that a column's default of the
// current time gave during the replay is left out, so that the column takes its default again when the script
// runs: rows the history creates are dated when the file is created, not when the build ran.
Status append_rows(Connection& conn, const std::string& table, const ReplayTime& replay, std::string& script) {
  auto columns = texts(conn, "SELECT name FROM pragma_table_info(" + quoted_name(table) + ") ORDER BY cid", "name");
  if (!columns) return columns.error();
  auto defaults = texts(conn, "SELECT upper(coalesce(dflt_value, '')) AS d FROM pragma_table_info(" +
                                  quoted_name(table) + ") ORDER BY cid", "d");
  if (!defaults) return defaults.error();
  std::string select;
  for (std::size_t i = 0; i < columns->size(); ++i) {
    select += select.empty() ? "SELECT " : ", ";
    select += "quote(" + quoted_name((*columns)[i]) + ") AS v" + std::to_string(i);
  }
  auto st = conn.prepare(select + " FROM " + quoted_name(table) + " ORDER BY rowid");
  if (!st) return st.error();
  for (;;) {
    auto row = st->step();
    if (!row) return row.error();
    if (!*row) return ok();
    std::string names;
    std::string values;
    for (std::size_t i = 0; i < columns->size(); ++i) {
      const std::string value = (*row)->find("v" + std::to_string(i))->as_text();
      bool dated_by_replay = false;
      for (int k = 0; k < 3; ++k) {
        dated_by_replay = dated_by_replay || ((*defaults)[i] == kNowKeywords[k] && value >= replay.first[k] &&
                                              value <= replay.last[k]);
      }
      if (dated_by_replay) continue;
      names += (names.empty() ? "" : ", ") + quoted_name((*columns)[i]);
      values += (values.empty() ? "" : ", ") + value;
    }
    script += "INSERT INTO " + quoted_name(table) + " (" + names + ") VALUES (" + values + ");\n";
  }
}

Result<std::string> current_schema() {
  auto conn = Connection::open(":memory:");
  if (!conn) return conn.error();
  ReplayTime replay;
  auto first = now_values(*conn);
  if (!first) return first.error();
  if (auto applied = Migrator::up(*conn, Migrator::migrations()); !applied) return applied.error();
  auto last = now_values(*conn);
  if (!last) return last.error();
  for (int k = 0; k < 3; ++k) {
    replay.first[k] = (*first)[k];
    replay.last[k] = (*last)[k];
  }

  // FTS5 creates its shadow tables itself; SQLite its own tables and automatic indexes. The bookkeeping table
  // is created and filled by the runner.
  auto shadows = texts(*conn, "SELECT name FROM pragma_table_list WHERE type = 'shadow'", "name");
  if (!shadows) return shadows.error();
  const std::set<std::string> skipped(shadows->begin(), shadows->end());
  auto objects = conn->prepare(
      "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND name <> 'schema_migrations' ORDER BY rowid");
  if (!objects) return objects.error();
  std::vector<std::string> tables;
  std::string script =
      "-- The current schema, written by orlix-db-schema-writer from the schema history; not edited by hand.\n";
  std::string later;  // indexes, views and triggers: made after the rows, so that no trigger fires on them
  for (;;) {
    auto row = objects->step();
    if (!row) return row.error();
    if (!*row) break;
    const std::string type = (*row)->find("type")->as_text();
    const std::string name = (*row)->find("name")->as_text();
    const std::string sql = (*row)->find("sql")->as_text();
    if (skipped.contains(name)) continue;
    if (type == "table") {
      script += sql + ";\n";
      if (!sql.starts_with("CREATE VIRTUAL TABLE")) tables.push_back(name);
    } else {
      later += sql + ";\n";
    }
  }
  for (const std::string& table : tables) {
    if (auto appended = append_rows(*conn, table, replay, script); !appended) return appended.error();
  }
  auto has_sequence = conn->prepare("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'");
  if (!has_sequence) return has_sequence.error();
  auto present = has_sequence->step();
  if (!present) return present.error();
  if (*present) {
    // Inserting rows moved the AUTOINCREMENT counters; the history may have left them higher.
    script += "DELETE FROM sqlite_sequence;\n";
    if (auto appended = append_rows(*conn, "sqlite_sequence", replay, script); !appended) return appended.error();
  }
  return script + later;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orlix-db-schema-writer <output file>\n");
    return 2;
  }
  auto schema = current_schema();
  if (!schema) {
    std::fprintf(stderr, "orlix-db-schema-writer: %s\n", schema.error().to_string().c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << *schema;
  out.close();
  if (!out) {
    std::fprintf(stderr, "orlix-db-schema-writer: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
