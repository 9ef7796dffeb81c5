// The column mapping of a record: which member goes to which column, in column order, and which columns
// form the key. An entity file declares its record and one mapping:
//   struct Tag { std::int64_t id = 0; std::string name; std::optional<std::string> color; };
//   inline constexpr db::Mapping kTagMapping{"tags", db::key("id", &Tag::id), db::field("name", &Tag::name),
//                                            db::field("color", &Tag::color)};
//   auto changes = kTagMapping.new_change_set(); changes.set("name", "work");
//   Result<Tag> tag = kTagMapping.insert(conn, changes);
// Field kinds follow the member types (field_codec.h); std::optional members are the optional fields.
// Mappings are immutable and safe to share between threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <tuple>
#include <utility>

#include "orlix/core/result.h"
#include "orlix/db/change_set.h"
#include "orlix/db/connection.h"
#include "orlix/db/field_codec.h"
#include "orlix/db/record_writer.h"

namespace orlix::db {

template <class Record, class T>
struct FieldMap {
  std::string_view column;
  T Record::*member;
  bool primary_key = false;
  bool document = false;  // a JSON document kept as text: read with read_document_field
};

template <class Record, class T>
constexpr FieldMap<Record, T> field(std::string_view column, T Record::*member) {
  return {column, member, false};
}

// An optional JSON document kept as text; a stored value that is not text reads as absent (read_document_field).
template <class Record>
constexpr FieldMap<Record, std::optional<std::string>> document_field(std::string_view column,
                                                                      std::optional<std::string> Record::*member) {
  return {column, member, false, true};
}

template <class Record, class T>
constexpr FieldMap<Record, T> key(std::string_view column, T Record::*member) {
  return {column, member, true};
}

template <class Record, class... T>
class Mapping {
 public:
  constexpr Mapping(std::string_view table, FieldMap<Record, T>... fields)
      : table_name_(table), fields_(fields...), columns_{Column{fields.column, fields.primary_key}...} {}

  // The table with this mapping's columns; refers to this mapping, so declare mappings with static storage.
  Table table() const { return Table{table_name_, columns_}; }

  // Reads a record from a result row, looking each column up as `prefix` followed by its name. Fields are
  // read in column order and the first failure is returned (field_codec.h lists the errors).
  Result<Record> read(const Row& row, std::string_view prefix = {}) const {
    Record record{};
    std::optional<error::Error> failure;
    auto read_one = [&](const auto& f) {
      using Field = std::remove_reference_t<decltype(record.*(f.member))>;
      auto value = [&] {
        if constexpr (std::is_same_v<Field, std::optional<std::string>>) {
          if (f.document) return read_document_field(row, prefix, f.column);
        }
        return read_field<Field>(row, prefix, f.column);
      }();
      if (!value) {
        failure = std::move(value).error();
        return false;
      }
      record.*(f.member) = std::move(*value);
      return true;
    };
    std::apply([&](const auto&... f) { (read_one(f) && ...); }, fields_);
    if (failure) return std::move(*failure);
    return record;
  }

  // A change set for a new record: every entry not set.
  ChangeSet new_change_set() const { return ChangeSet(table()); }

  // A change set for a record as stored: every entry unchanged, holding the record's values.
  ChangeSet change_set_of(const Record& record) const {
    ChangeSet changes(table());
    std::apply([&](const auto&... f) { (changes.set_unchanged(f.column, encode_field(record.*(f.member))), ...); },
               fields_);
    return changes;
  }

  // Insert and update by the change-set rules (record_writer.h); both return the record as stored.
  Result<Record> insert(Connection& conn, const ChangeSet& changes) const {
    auto row = insert_row(conn, changes);
    if (!row) return std::move(row).error();
    return read(*row);
  }
  Result<Record> update(Connection& conn, const ChangeSet& changes) const {
    auto row = update_row(conn, changes);
    if (!row) return std::move(row).error();
    return read(*row);
  }
  // The same writes without reading the record back: the new row's rowid, or whether the update was made.
  Result<std::int64_t> insert_only(Connection& conn, const ChangeSet& changes) const {
    return insert_row_only(conn, changes);
  }
  Status update_only(Connection& conn, const ChangeSet& changes) const { return update_row_only(conn, changes); }
  // Deletes the row with the change set's key; returns the number of rows deleted.
  Result<std::int64_t> remove(Connection& conn, const ChangeSet& changes) const { return delete_row(conn, changes); }

 private:
  std::string_view table_name_;
  std::tuple<FieldMap<Record, T>...> fields_;
  std::array<Column, sizeof...(T)> columns_;
};

template <class Record, class... T>
Mapping(std::string_view, FieldMap<Record, T>...) -> Mapping<Record, T...>;

}  // namespace orlix::db
