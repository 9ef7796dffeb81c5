// Whole-row writes of the records a received document becomes (every column from the record, through its
// mapping) and the appliers' single statements, with bound values only. Runs on the caller's connection
// (inside its transaction); a failure is the database's error.
//   auto stored = domain::write_row(conn, tasks::task::kMapping, task, RowWrite::Update);
#pragma once

#include <cstdint>
#include <utility>

#include "orlix/core/result.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/change_set.h"
#include "orlix/db/connection.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

enum class RowWrite {
  Insert,  // a new row; the record's id is ignored and SQLite assigns one
  Update,  // the row with the record's id gets every other column of the record
};

// Writes `record` and returns the row's id (SQLite's new one for an insert). Nothing is read back: every
// column was just written from the record, and no trigger changes the row it fires for.
template <class Record, class Mapping>
Result<std::int64_t> write_row(db::Connection& conn, const Mapping& mapping, const Record& record, RowWrite how) {
  db::ChangeSet values = mapping.change_set_of(record);
  db::ChangeSet changes = mapping.new_change_set();
  const auto& columns = values.table().columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Moved, not copied: a text can be a whole transcript.
    db::SqlValue value = values.take(columns[i].name).value;
    if (!columns[i].primary_key) {
      changes.set_value(columns[i].name, std::move(value));
    } else if (how == RowWrite::Update) {
      changes.set_unchanged(columns[i].name, std::move(value));
    }
  }
  if (how == RowWrite::Insert) return mapping.insert_only(conn, changes);
  if (Status updated = mapping.update_only(conn, changes); !updated) return std::move(updated).error();
  return record.id;
}

// One statement with bound values; its failure is the database's.
inline DomainResult<void> run_statement(db::Connection& conn, std::string_view sql,
                                        const std::vector<db::SqlValue>& params) {
  if (auto done = db::execute_bound(conn, sql, params); !done) return database(std::move(done).error());
  return {};
}

}  // namespace orlix::sync::domain
