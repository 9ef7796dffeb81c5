/*
 * Holds one entry per column of a table, in the order of the table's column list, each recording
 * whether a value is set, unchanged or not set. Reads and writes go through index_of(), which
 * turns a column name into the shared position in both lists. take() moves an entry out and leaves
 * it not set.
 */
#include "orlix/db/change_set.h"

#include <cassert>
#include <utility>

namespace orlix::db {

ChangeSet::ChangeSet(Table table) : table_(table), entries_(table.columns.size()) {}

std::size_t ChangeSet::index_of(std::string_view column) const {
  for (std::size_t i = 0; i < table_.columns.size(); ++i) {
    if (table_.columns[i].name == column) return i;
  }
  // With assertions compiled out, an unknown name yields the column count, one past the last
  // entry. Callers compare against entries_.size() and then write nothing or return a not-set
  // entry.
  assert(false && "column is not in the table's column list");
  return table_.columns.size();
}

void ChangeSet::set_value(std::string_view column, SqlValue value) {
  std::size_t i = index_of(column);
  if (i < entries_.size()) entries_[i] = {EntryState::Set, std::move(value)};
}

void ChangeSet::set_unchanged(std::string_view column, SqlValue value) {
  std::size_t i = index_of(column);
  if (i < entries_.size()) entries_[i] = {EntryState::Unchanged, std::move(value)};
}

const ChangeEntry& ChangeSet::entry(std::string_view column) const {
  // Static because entry() returns a reference, which must outlive the call.
  static const ChangeEntry kNotSet;
  std::size_t i = index_of(column);
  return i < entries_.size() ? entries_[i] : kNotSet;
}

Result<SqlValue> ChangeSet::value(std::string_view column) const {
  const ChangeEntry& e = entry(column);
  if (e.state == EntryState::NotSet) {
    return error::Error::database(error::DbError::attribute_not_set(std::string(column)));
  }
  return e.value;
}

ChangeEntry ChangeSet::take(std::string_view column) {
  std::size_t i = index_of(column);
  if (i >= entries_.size()) return {};
  return std::exchange(entries_[i], ChangeEntry{});
}

}  // namespace orlix::db
