// Insert, update and delete of one record through its change set (change_set.h). Insert and update return
// the stored row, read back by key after the write, so defaults and triggers show in the result; the "_only"
// forms make the same write and read nothing back, for callers that need no more than the row's id.
// Statement text is built from the table's fixed column names only; every value is a bound parameter.
#pragma once

#include <cstdint>

#include "orlix/core/result.h"
#include "orlix/db/change_set.h"
#include "orlix/db/connection.h"

namespace orlix::db {

// Writes the set and unchanged entries. A key column that is not set is assigned by SQLite (its rowid).
// Errors: Execution (constraints), "None of the records are inserted", "Failed to unpack last_insert_id"
// (a key of several columns not fully given), RecordNotFound "Failed to find inserted item".
Result<Row> insert_row(Connection& conn, const ChangeSet& changes);
// The same insert; returns the rowid SQLite gave the new row (its key when the key is the rowid).
// Errors: Execution (constraints), "None of the records are inserted".
Result<std::int64_t> insert_row_only(Connection& conn, const ChangeSet& changes);

// Writes the set entries of non-key columns to the row located by the key columns' values.
// Errors: "Failed to get primary key from model" (a key column not set), "None of the records are updated"
// (no row has that key), Execution (constraints), RecordNotFound "Failed to find updated item".
Result<Row> update_row(Connection& conn, const ChangeSet& changes);
// The same update, reading nothing back; the same errors but the last.
Status update_row_only(Connection& conn, const ChangeSet& changes);

// Deletes the row located by the key columns' values and returns the number of rows deleted (0 or 1).
// Errors: "Attribute {column} is NotSet" for a key column not set, Execution (constraints).
Result<std::int64_t> delete_row(Connection& conn, const ChangeSet& changes);

}  // namespace orlix::db
