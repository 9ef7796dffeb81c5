// How each field kind of a record is written to and read from SQLite.
//
//   field kind            C++ type           written as             read accepts
//   64/32-bit integer     int64_t, int32_t   INTEGER                INTEGER
//   64/32-bit float       double, float      REAL                   REAL only (a stored 0 or 1 is refused)
//   boolean               bool               INTEGER 0 or 1         INTEGER, nonzero is true
//   text                  std::string        TEXT                   TEXT
//   bytes                 Blob               BLOB                   BLOB, or TEXT as its UTF-8 bytes
//   UTC date-time         time::Timestamp    TEXT "...+00:00"       TEXT, INTEGER (Unix s), REAL (Julian day)
//   date-time with offset OffsetDateTime     TEXT, own offset       as a UTC date-time, carried as +00:00
//   calendar date         time::Date         TEXT "YYYY-MM-DD"      TEXT
//   time of day           time::TimeOfDay    TEXT "HH:MM:SS[.f]"    TEXT
//   enumeration           a StoredEnum       TEXT, its stored text  TEXT naming a value
//   optional field        std::optional<T>   NULL when absent       NULL or a missing column read as absent
//
// Only the class of the stored value is checked, never the column's declared type. Read failures are
// database errors: a missing column or refused class is a Query error, NULL in a required field or an unknown
// enumeration text a Type error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/sql_value.h"
#include "orlix/db/stored_date_time.h"

namespace orlix::db {

// Query error: the result has no column named `column`.
error::Error missing_column_error(std::string_view column);
// Type error: "A null value was encountered while decoding {column}".
error::Error null_value_error(std::string_view column);
// Query error naming the column, the class it holds and the classes the field accepts ("REAL").
error::Error refused_class_error(std::string_view column, StorageClass stored, std::string_view accepted);

// FieldCodec<T>::decode reads a non-NULL value of column `column` (the name looked up, for error details);
// FieldCodec<T>::encode gives the statement value. Encoding never fails.
template <class T>
struct FieldCodec;

#define ORLIX_DB_FIELD_CODEC(Type)                                                \
  template <>                                                                     \
  struct FieldCodec<Type> {                                                       \
    static Result<Type> decode(const SqlValue& value, std::string_view column);   \
    static SqlValue encode(const Type& value);                                    \
  }

ORLIX_DB_FIELD_CODEC(std::int64_t);
ORLIX_DB_FIELD_CODEC(std::int32_t);
ORLIX_DB_FIELD_CODEC(double);
ORLIX_DB_FIELD_CODEC(float);
ORLIX_DB_FIELD_CODEC(bool);
ORLIX_DB_FIELD_CODEC(std::string);
ORLIX_DB_FIELD_CODEC(Blob);
ORLIX_DB_FIELD_CODEC(time::Timestamp);
ORLIX_DB_FIELD_CODEC(OffsetDateTime);
ORLIX_DB_FIELD_CODEC(time::Date);
ORLIX_DB_FIELD_CODEC(time::TimeOfDay);

#undef ORLIX_DB_FIELD_CODEC

template <StoredEnum E>
struct FieldCodec<E> {
  static Result<E> decode(const SqlValue& value, std::string_view column) {
    if (value.storage_class() != StorageClass::Text) return refused_class_error(column, value.storage_class(), "TEXT");
    return parse_enum<E>(value.as_text());
  }
  static SqlValue encode(E value) { return SqlValue(std::string(enum_text(value))); }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The statement value of a field; an absent optional is NULL.
template <class T>
SqlValue encode_field(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? FieldCodec<typename T::value_type>::encode(*value) : SqlValue();
  } else {
    return FieldCodec<T>::encode(value);
  }
}

// Reads a JSON document kept as text (a note's metadata) from the column `prefix` + `column`: NULL (or no such
// column, as for every optional field) is absent, TEXT is the document. A value of any other class (a BLOB from
// another writer) cannot be a document: it reads as absent, with one warn line, rather than failing the row and
// with it every list that holds the row. Never fails.
Result<std::optional<std::string>> read_document_field(const Row& row, std::string_view prefix,
                                                       std::string_view column);

// Reads the column named `prefix` immediately followed by `column` ("t_" and "id" look up "t_id").
template <class T>
Result<T> read_field(const Row& row, std::string_view prefix, std::string_view column) {
  std::string name;
  name.reserve(prefix.size() + column.size());
  name.append(prefix).append(column);
  const SqlValue* value = row.find(name);
  if constexpr (IsOptional<T>::value) {
    if (value == nullptr || value->is_null()) return T();
    auto inner = FieldCodec<typename T::value_type>::decode(*value, name);
    if (!inner) return std::move(inner).error();
    return T(std::move(*inner));
  } else {
    if (value == nullptr) return missing_column_error(name);
    if (value->is_null()) return null_value_error(name);
    return FieldCodec<T>::decode(*value, name);
  }
}

}  // namespace orlix::db
