/*
 * Builds and runs the INSERT, UPDATE, DELETE and SELECT statements for a single row described by a
 * ChangeSet. Names go into the SQL text as quoted identifiers, while values are collected in a
 * vector and bound by number. The full insert and update write first and then read the row back by
 * primary key, so the caller sees what the database stored; the "only" variants skip that read. No
 * transaction is opened here, so a caller that needs the write and the read back to be atomic has
 * to hold one.
 */
#include "orlix/db/record_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace orlix::db {
namespace {

using error::DbError;
using error::DbErrorKind;

error::Error db_error(DbErrorKind kind, std::string detail = {}) {
  return error::Error::database(DbError{kind, std::move(detail)});
}

// Names are fixed texts from a column list; quoting keeps names that are also SQL keywords ("order") valid.
void append_identifier(std::string& sql, std::string_view name) {
  sql += '"';
  // Doubles each quote inside the name, as SQL requires: a"b is written as "a""b". Each pass
  // copies the text up to and including a quote, adds a second one and drops that part from the
  // view.
  for (std::size_t quote = name.find('"'); quote != std::string_view::npos; quote = name.find('"')) {
    sql.append(name.substr(0, quote + 1));
    sql += '"';
    name.remove_prefix(quote + 1);
  }
  sql.append(name);
  sql += '"';
}

// The number is the 1-based bind position. Callers push the value first and then pass
// params.size(), so the first value gets ?1.
void append_placeholder(std::string& sql, std::size_t index) {
  sql += '?';
  sql += std::to_string(index);
}

// The column is a view of a name held by the table description, which has to outlive this struct;
// the value is a copy.
struct KeyValue {
  std::string_view column;
  SqlValue value;
};

// "WHERE k1 = ?n AND k2 = ?n+1", numbering on from `params`, which receives the values.
void append_key_condition(std::string& sql, const std::vector<KeyValue>& key, std::vector<SqlValue>& params) {
  // The key must not be empty, or the statement would end in a bare WHERE; the callers check that
  // first. After an UPDATE that has already collected two values, a single key column becomes ?3.
  sql += " WHERE ";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) sql += " AND ";
    append_identifier(sql, key[i].column);
    sql += " = ";
    params.push_back(key[i].value);
    append_placeholder(sql, params.size());
  }
}

// Prepares, binds and executes in one go. The callers read the result as the number of affected
// rows.
Result<std::int64_t> run(Connection& conn, const std::string& sql, const std::vector<SqlValue>& params) {
  auto st = conn.prepare(sql);
  if (!st) return std::move(st).error();
  // Bind positions start at 1 while the vector starts at 0, which matches the numbers written by
  // append_placeholder.
  for (std::size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
  return st->execute();
}

// The key columns with their values, or the first key column that is not set.
struct KeyLookup {
  std::vector<KeyValue> values;
  std::optional<std::string_view> missing;
};

KeyLookup key_of(const ChangeSet& changes) {
  KeyLookup key;
  const auto& columns = changes.table().columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].primary_key) continue;
    // Entries lie in the same order as the table's columns, so one index serves both.
    const ChangeEntry& e = changes.entries()[i];
    if (e.state == EntryState::NotSet) {
      if (!key.missing) key.missing = columns[i].name;
    } else {
      // Unchanged entries supply a key value just as set ones do, so a change set taken from a
      // loaded row can be used without setting its key again.
      key.values.push_back({columns[i].name, e.value});
    }
  }
  return key;
}

// The stored row with this key, all columns of the table, or nullopt.
Result<std::optional<Row>> find_by_key(Connection& conn, const Table& table, const std::vector<KeyValue>& key) {
  std::string sql = "SELECT ";
  // Columns are named one by one in table order, so the result does not depend on the column order
  // in the database.
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    append_identifier(sql, table.columns[i].name);
  }
  sql += " FROM ";
  append_identifier(sql, table.name);
  std::vector<SqlValue> params;
  append_key_condition(sql, key, params);
  auto st = conn.prepare(sql);
  if (!st) return std::move(st).error();
  for (std::size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
  // A single step is enough, since a complete primary key matches at most one row.
  return st->step();
}

Result<Row> read_back(Connection& conn, const Table& table, const std::vector<KeyValue>& key,
                      std::string_view missing_detail) {
  auto row = find_by_key(conn, table, key);
  if (!row) return std::move(row).error();
  // The outer result reports a failed query, the inner optional a query that found nothing. Here
  // the second case is an error too, because the row was written just before.
  if (!*row) return db_error(DbErrorKind::RecordNotFound, std::string(missing_detail));
  return std::move(**row);
}

// Runs the INSERT of the set and unchanged entries; fails unless a row was inserted.
Status run_insert(Connection& conn, const ChangeSet& changes) {
  const Table& table = changes.table();
  std::string sql = "INSERT INTO ";
  append_identifier(sql, table.name);
  std::string values;
  std::vector<SqlValue> params;
  // The column list and the VALUES list grow side by side, and an empty params marks the first
  // column used. With id not set and name and age given, the text becomes ("name", "age") VALUES
  // (?1, ?2). Columns that are not set are left out so that the database applies its defaults.
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ChangeEntry& e = changes.entries()[i];
    if (e.state == EntryState::NotSet) continue;
    sql += params.empty() ? " (" : ", ";
    values += params.empty() ? " VALUES (" : ", ";
    append_identifier(sql, table.columns[i].name);
    params.push_back(e.value);
    append_placeholder(values, params.size());
  }
  if (params.empty()) {
    // SQL has no INSERT with an empty column list, so a row made only of defaults needs this form.
    sql += " DEFAULT VALUES";
  } else {
    sql += ')';
    sql += values;
    sql += ')';
  }
  auto inserted = run(conn, sql, params);
  if (!inserted) return std::move(inserted).error();
  if (*inserted == 0) return db_error(DbErrorKind::NotInserted);
  return ok();
}

// Runs the UPDATE of the set entries of non-key columns on the row with `key`; fails unless that row exists.
Status run_update(Connection& conn, const ChangeSet& changes, const std::vector<KeyValue>& key) {
  const Table& table = changes.table();
  std::string sql = "UPDATE ";
  append_identifier(sql, table.name);
  std::vector<SqlValue> params;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ChangeEntry& e = changes.entries()[i];
    // Key columns are kept out of SET even when they are marked as set: they select the row, so an
    // update cannot change a key. With id 7 as key and only name set, the result is SET "name" =
    // ?1 WHERE "id" = ?2.
    if (e.state != EntryState::Set || table.columns[i].primary_key) continue;
    sql += params.empty() ? " SET " : ", ";
    append_identifier(sql, table.columns[i].name);
    sql += " = ";
    params.push_back(e.value);
    append_placeholder(sql, params.size());
  }
  if (params.empty()) {
    // Nothing to write: the update still has to name an existing row.
    auto row = find_by_key(conn, table, key);
    if (!row) return std::move(row).error();
    if (!*row) return db_error(DbErrorKind::NotUpdated);
    return ok();
  }
  append_key_condition(sql, key, params);
  auto updated = run(conn, sql, params);
  if (!updated) return std::move(updated).error();
  // SQLite counts a matched row even if the new values equal the old ones, so 0 means that no row
  // has this key.
  if (*updated == 0) return db_error(DbErrorKind::NotUpdated);
  return ok();
}

}  // namespace

Result<Row> insert_row(Connection& conn, const ChangeSet& changes) {
  if (Status inserted = run_insert(conn, changes); !inserted) return std::move(inserted).error();
  KeyLookup key = key_of(changes);
  if (key.missing) {
    // SQLite assigns only a single rowid key; a key of several columns must be given in full.
    if (!key.values.empty()) return db_error(DbErrorKind::InsertId);
    // The rowid is that of the latest insert on this connection, so it is taken before anything
    // else runs there. For an INTEGER PRIMARY KEY column it is the generated key.
    key.values.push_back({*key.missing, SqlValue(conn.last_insert_rowid())});
  }
  // Reached when the table has no primary key column, so there is nothing to find the new row by.
  if (key.values.empty()) return db_error(DbErrorKind::InsertId);
  return read_back(conn, changes.table(), key.values, "Failed to find inserted item");
}

Result<std::int64_t> insert_row_only(Connection& conn, const ChangeSet& changes) {
  if (Status inserted = run_insert(conn, changes); !inserted) return std::move(inserted).error();
  // No key check is made here, unlike in insert_row: the caller gets the rowid whatever key the
  // table has.
  return conn.last_insert_rowid();
}

Result<Row> update_row(Connection& conn, const ChangeSet& changes) {
  KeyLookup key = key_of(changes);
  // Checked before any SQL runs, so an incomplete key never leads to a write that matches more
  // rows than intended.
  if (key.missing || key.values.empty()) return db_error(DbErrorKind::UpdatePrimaryKey);
  if (Status updated = run_update(conn, changes, key.values); !updated) return std::move(updated).error();
  return read_back(conn, changes.table(), key.values, "Failed to find updated item");
}

Status update_row_only(Connection& conn, const ChangeSet& changes) {
  KeyLookup key = key_of(changes);
  if (key.missing || key.values.empty()) return db_error(DbErrorKind::UpdatePrimaryKey);
  return run_update(conn, changes, key.values);
}

Result<std::int64_t> delete_row(Connection& conn, const ChangeSet& changes) {
  const Table& table = changes.table();
  KeyLookup key = key_of(changes);
  // A missing key column is reported by name, while a table without key columns gets the general
  // key error below. Deleting a row that does not exist is no error and gives 0, unlike an update.
  if (key.missing) return error::Error::database(DbError::attribute_not_set(std::string(*key.missing)));
  if (key.values.empty()) return db_error(DbErrorKind::UpdatePrimaryKey);
  std::string sql = "DELETE FROM ";
  append_identifier(sql, table.name);
  std::vector<SqlValue> params;
  append_key_condition(sql, key.values, params);
  return run(conn, sql, params);
}

}  // namespace orlix::db
