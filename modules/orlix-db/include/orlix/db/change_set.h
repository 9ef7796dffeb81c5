// The change set of one record: one entry per column, each set (a value to write), unchanged (the value as
// last read) or not set (no value).
//   insert: writes set and unchanged entries; not-set columns are left out so the table's default applies.
//   update: writes set entries of non-key columns; the key columns' values (set or unchanged) locate the row.
// A change set made from a stored record starts all unchanged, a new one all not set; assigning makes an
// entry set. Column names come from the record's fixed column list, never from values, and are the only
// text that reaches SQL: values are always bound as parameters.
#pragma once

#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/field_codec.h"
#include "orlix/db/sql_value.h"

namespace orlix::db {

struct Column {
  std::string_view name;
  bool primary_key = false;
};

// A table and its columns in column order. Refers to the column array, which must outlive it; records
// declare both with static storage.
struct Table {
  std::string_view name;
  std::span<const Column> columns;
};

enum class EntryState { NotSet, Unchanged, Set };

struct ChangeEntry {
  EntryState state = EntryState::NotSet;
  SqlValue value;  // NULL when not set
  friend bool operator==(const ChangeEntry&, const ChangeEntry&) = default;
};

// Columns are named by their names in the table; naming a column the table does not have is a programming
// error (asserted; ignored by setters and read as not set otherwise).
class ChangeSet {
 public:
  // Every entry not set.
  explicit ChangeSet(Table table);

  const Table& table() const { return table_; }
  // All entries, in column order.
  const std::vector<ChangeEntry>& entries() const { return entries_; }

  // Makes the entry set to the encoded value (see field_codec.h; std::nullopt writes NULL).
  template <class T>
    requires(!std::is_convertible_v<const T&, std::string_view>)
  void set(std::string_view column, const T& value) {
    set_value(column, encode_field(value));
  }
  void set(std::string_view column, std::string_view text) { set_value(column, SqlValue(std::string(text))); }
  void set_value(std::string_view column, SqlValue value);
  // Records the value as read from the database.
  void set_unchanged(std::string_view column, SqlValue value);

  const ChangeEntry& entry(std::string_view column) const;
  // The entry's value; fails with "Attribute {column} is NotSet" when the entry is not set.
  Result<SqlValue> value(std::string_view column) const;
  // Takes the entry out, leaving the column not set.
  ChangeEntry take(std::string_view column);

 private:
  // The column's index, or columns.size() for an unknown name.
  std::size_t index_of(std::string_view column) const;

  Table table_;
  std::vector<ChangeEntry> entries_;
};

}  // namespace orlix::db
