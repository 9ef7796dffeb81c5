/*
 * Turns a database error into its display text, chosen by kind.
 */
#include "orlix/core/db_error.h"

namespace orlix::error {

std::string DbError::to_string() const {
  switch (kind) {
    case DbErrorKind::ConnectionAcquire: return "Failed to acquire connection from pool: " + detail;
    case DbErrorKind::Connection: return "Connection Error: " + detail;
    case DbErrorKind::Execution: return "Execution Error: " + detail;
    case DbErrorKind::Query: return "Query Error: " + detail;
    // This kind, like UpdatePrimaryKey, NotInserted and NotUpdated, has a fixed text and drops
    // detail, so anything stored there does not show up in the message.
    case DbErrorKind::InsertId: return "Failed to unpack last_insert_id";
    case DbErrorKind::UpdatePrimaryKey: return "Failed to get primary key from model";
    case DbErrorKind::RecordNotFound: return "RecordNotFound Error: " + detail;
    // Here detail is the attribute's name and sits mid-sentence: "id" gives "Attribute id is
    // NotSet".
    case DbErrorKind::AttributeNotSet: return "Attribute " + detail + " is NotSet";
    case DbErrorKind::Custom: return "Custom Error: " + detail;
    case DbErrorKind::Type: return "Type Error: " + detail;
    case DbErrorKind::Json: return "Json Error: " + detail;
    case DbErrorKind::Migration: return "Migration Error: " + detail;
    case DbErrorKind::NotInserted: return "None of the records are inserted";
    case DbErrorKind::NotUpdated: return "None of the records are updated";
  }
  // Reached for a value outside the enumerators above.
  return detail;
}

}  // namespace orlix::error
