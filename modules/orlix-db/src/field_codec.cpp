/*
 * Converts between SQLite values and C++ field types, one codec per type. Each decode() first
 * checks the storage class and refuses the ones it does not accept, rather than converting loosely
 * as SQLite's own column functions would; the column name is passed along only for error texts.
 * encode() cannot fail and picks one storage class per type. Some types accept more classes than
 * they write, so reading a value and writing it back can change how it is stored.
 */
#include "orlix/db/field_codec.h"

#include <fmt/format.h>

#include <limits>

#include "orlix/core/log.h"

namespace orlix::db {
namespace {

constexpr std::string_view kFieldCodecLogTarget = "orlix_db";

error::Error query_error(std::string detail) {
  return error::Error::database(error::DbError::query(std::move(detail)));
}

// NULL is a storage class of its own, so the decoders below refuse it like any other unexpected
// class.
bool is(const SqlValue& value, StorageClass c) { return value.storage_class() == c; }

// Date-time and date texts that do not parse are reported like a refused value: the row cannot be read.
error::Error undecodable(std::string_view column, const error::Error& reason) {
  return query_error(fmt::format("column \"{}\" could not be decoded: {}", column, reason.message()));
}

}  // namespace

error::Error missing_column_error(std::string_view column) {
  return query_error(fmt::format("no column named \"{}\" in the result", column));
}

// A NULL is reported as a type error, while the other failures built here are query errors.
error::Error null_value_error(std::string_view column) {
  return error::Error::database(
      error::DbError::type(fmt::format("A null value was encountered while decoding {}", column)));
}

// The message names the stored class and the accepted ones, but not the stored value.
error::Error refused_class_error(std::string_view column, StorageClass stored, std::string_view accepted) {
  return query_error(fmt::format("column \"{}\" holds {} where {} is expected", column, to_string(stored), accepted));
}

// Reads an optional JSON text without ever failing: a missing column, a NULL and a value of
// another class all read as absent. Only the last is logged, as it points to bad data rather than
// to no data. The text is returned as stored, without checking that it is valid JSON.
Result<std::optional<std::string>> read_document_field(const Row& row, std::string_view prefix,
                                                       std::string_view column) {
  // Joined queries can prefix their column names, so the lookup needs the full name.
  const std::string name = std::string(prefix) + std::string(column);
  const SqlValue* value = row.find(name);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();  // as every optional field
  if (is(*value, StorageClass::Text)) return std::optional<std::string>(value->as_text());
  log::warn(kFieldCodecLogTarget, "Column \"{}\" holds {} where a JSON document is expected; it reads as absent", name,
            to_string(value->storage_class()));
  return std::optional<std::string>();
}

Result<std::int64_t> FieldCodec<std::int64_t>::decode(const SqlValue& value, std::string_view column) {
  if (!is(value, StorageClass::Integer)) return refused_class_error(column, value.storage_class(), "INTEGER");
  return value.as_integer();
}
SqlValue FieldCodec<std::int64_t>::encode(const std::int64_t& value) { return SqlValue(value); }

Result<std::int32_t> FieldCodec<std::int32_t>::decode(const SqlValue& value, std::string_view column) {
  if (!is(value, StorageClass::Integer)) return refused_class_error(column, value.storage_class(), "INTEGER");
  std::int64_t v = value.as_integer();
  // Cutting a stored value down to 32 bits would read a different number than the one stored.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    return query_error(fmt::format("column \"{}\" holds {}, outside the 32-bit integer range", column, v));
  }
  return static_cast<std::int32_t>(v);
}
SqlValue FieldCodec<std::int32_t>::encode(const std::int32_t& value) { return SqlValue(std::int64_t{value}); }

Result<double> FieldCodec<double>::decode(const SqlValue& value, std::string_view column) {
  // An INTEGER is refused, not widened: a query expression that yields 3 fails here, while 3.0 is
  // read.
  if (!is(value, StorageClass::Real)) return refused_class_error(column, value.storage_class(), "REAL");
  return value.as_real();
}
SqlValue FieldCodec<double>::encode(const double& value) { return SqlValue(value); }

Result<float> FieldCodec<float>::decode(const SqlValue& value, std::string_view column) {
  if (!is(value, StorageClass::Real)) return refused_class_error(column, value.storage_class(), "REAL");
  // Rounds to the nearest float, so a stored double may lose digits. A value written by encode()
  // comes back exactly, because every float fits a double.
  return static_cast<float>(value.as_real());
}
SqlValue FieldCodec<float>::encode(const float& value) { return SqlValue(static_cast<double>(value)); }

Result<bool> FieldCodec<bool>::decode(const SqlValue& value, std::string_view column) {
  if (!is(value, StorageClass::Integer)) return refused_class_error(column, value.storage_class(), "INTEGER");
  // Any number but 0 reads as true. Since encode() writes only 1 or 0, a stored 2 becomes 1 once
  // it is written back.
  return value.as_integer() != 0;
}
SqlValue FieldCodec<bool>::encode(const bool& value) { return SqlValue(std::int64_t{value ? 1 : 0}); }

Result<std::string> FieldCodec<std::string>::decode(const SqlValue& value, std::string_view column) {
  if (!is(value, StorageClass::Text)) return refused_class_error(column, value.storage_class(), "TEXT");
  return value.as_text();
}
SqlValue FieldCodec<std::string>::encode(const std::string& value) { return SqlValue(value); }

Result<Blob> FieldCodec<Blob>::decode(const SqlValue& value, std::string_view column) {
  if (is(value, StorageClass::Blob)) return value.as_blob();
  // A text is accepted as its raw bytes, with no decoding of hex or base64: "ab" gives the bytes
  // 0x61 and 0x62. Written back, it is stored as a BLOB.
  if (is(value, StorageClass::Text)) {
    const std::string& text = value.as_text();
    return Blob{{text.begin(), text.end()}};
  }
  return refused_class_error(column, value.storage_class(), "BLOB or TEXT");
}
SqlValue FieldCodec<Blob>::encode(const Blob& value) { return SqlValue(value); }

// The storage class decides how the instant is read: TEXT as a date-time text, INTEGER as Unix
// seconds, REAL as a Julian day. An INTEGER 0 is thus the start of 1970, while a REAL 0.0 counts
// from the Julian epoch thousands of years earlier.
Result<time::Timestamp> FieldCodec<time::Timestamp>::decode(const SqlValue& value, std::string_view column) {
  // Each case that leaves the switch normally replaces this initial error; NULL and BLOB return
  // from the default branch.
  Result<time::Timestamp> ts = error::Error::parse("");
  switch (value.storage_class()) {
    case StorageClass::Text: ts = parse_stored_date_time(value.as_text()); break;
    case StorageClass::Integer: ts = date_time_from_unix_seconds(value.as_integer()); break;
    case StorageClass::Real: ts = date_time_from_julian_day(value.as_real()); break;
    default: return refused_class_error(column, value.storage_class(), "TEXT, INTEGER or REAL");
  }
  if (!ts) return undecodable(column, ts.error());
  return ts;
}
// Writes text whichever class the value was read from, so a column holding Unix seconds gets a
// TEXT once its row is saved.
SqlValue FieldCodec<time::Timestamp>::encode(const time::Timestamp& value) {
  return SqlValue(format_stored_date_time(value));
}

Result<OffsetDateTime> FieldCodec<OffsetDateTime>::decode(const SqlValue& value, std::string_view column) {
  // Takes the same three storage classes as the plain timestamp. Its errors already name the
  // column, so they pass through unchanged.
  auto utc = FieldCodec<time::Timestamp>::decode(value, column);
  if (!utc) return std::move(utc).error();
  // The timestamp is a UTC instant and carries no offset, so the result has offset 0 whatever the
  // stored text said.
  return OffsetDateTime{*utc, std::chrono::minutes(0)};
}
SqlValue FieldCodec<OffsetDateTime>::encode(const OffsetDateTime& value) {
  return SqlValue(format_stored_date_time(value));
}

Result<time::Date> FieldCodec<time::Date>::decode(const SqlValue& value, std::string_view column) {
  // Unlike timestamps, dates have no numeric form here: INTEGER and REAL are refused.
  if (!is(value, StorageClass::Text)) return refused_class_error(column, value.storage_class(), "TEXT");
  auto date = time::parse_date(value.as_text());
  // The parser's error does not know the column, so it is wrapped in a query error that names it.
  if (!date) return undecodable(column, date.error());
  return date;
}
SqlValue FieldCodec<time::Date>::encode(const time::Date& value) { return SqlValue(time::format_date(value)); }

Result<time::TimeOfDay> FieldCodec<time::TimeOfDay>::decode(const SqlValue& value, std::string_view column) {
  // Only TEXT is accepted, as for dates, and a text that does not parse fails the same way.
  if (!is(value, StorageClass::Text)) return refused_class_error(column, value.storage_class(), "TEXT");
  auto time = time::parse_time(value.as_text());
  if (!time) return undecodable(column, time.error());
  return time;
}
SqlValue FieldCodec<time::TimeOfDay>::encode(const time::TimeOfDay& value) {
  return SqlValue(time::format_time(value));
}

}  // namespace orlix::db
