// The database layer's own error: a fixed kind plus an optional detail text. error::Error carries it
// unchanged in its Database variant and shows it behind "Database error: ".
#pragma once

#include <string>

namespace orlix::error {

enum class DbErrorKind {
  ConnectionAcquire,  // "Failed to acquire connection from pool: {detail}"
  Connection,         // "Connection Error: {detail}"
  Execution,          // "Execution Error: {detail}" (statement without rows failed; constraint violations)
  Query,              // "Query Error: {detail}" (select failed, or a row could not be read)
  InsertId,           // "Failed to unpack last_insert_id"
  UpdatePrimaryKey,   // "Failed to get primary key from model"
  RecordNotFound,     // "RecordNotFound Error: {detail}"
  AttributeNotSet,    // "Attribute {detail} is NotSet" (detail = column name)
  Custom,             // "Custom Error: {detail}" (a repository's own refusal)
  Type,               // "Type Error: {detail}" (NULL in a required field, unknown enumeration text)
  Json,               // "Json Error: {detail}"
  Migration,          // "Migration Error: {detail}"
  NotInserted,        // "None of the records are inserted"
  NotUpdated,         // "None of the records are updated"
};

// What SQLite says a failed statement ran into, where that matters to a caller: a row refused by the schema's
// own rules (UNIQUE, CHECK, NOT NULL, FOREIGN KEY, a trigger's RAISE) is about the row written; anything else
// (a full disk, I/O, a lock held too long) is about the store. The display text never depends on it.
enum class DbFailure {
  Other,
  ConstraintViolation,
};

struct DbError {
  DbErrorKind kind;
  std::string detail;
  DbFailure failure = DbFailure::Other;

  static DbError connection_acquire(std::string d) { return {DbErrorKind::ConnectionAcquire, std::move(d)}; }
  static DbError connection(std::string d) { return {DbErrorKind::Connection, std::move(d)}; }
  static DbError execution(std::string d) { return {DbErrorKind::Execution, std::move(d)}; }
  static DbError query(std::string d) { return {DbErrorKind::Query, std::move(d)}; }
  static DbError record_not_found(std::string d) { return {DbErrorKind::RecordNotFound, std::move(d)}; }
  static DbError attribute_not_set(std::string column) { return {DbErrorKind::AttributeNotSet, std::move(column)}; }
  static DbError custom(std::string d) { return {DbErrorKind::Custom, std::move(d)}; }
  static DbError type(std::string d) { return {DbErrorKind::Type, std::move(d)}; }
  static DbError json(std::string d) { return {DbErrorKind::Json, std::move(d)}; }
  static DbError migration(std::string d) { return {DbErrorKind::Migration, std::move(d)}; }

  bool is_constraint_violation() const { return failure == DbFailure::ConstraintViolation; }

  // The fixed display text of the kind with the detail filled in.
  std::string to_string() const;

  friend bool operator==(const DbError&, const DbError&) = default;
};

}  // namespace orlix::error
