// One SQLite value with its storage class (NULL, INTEGER, REAL, TEXT, BLOB), as bound to a statement or read
// from a row. Readers check the class of the stored value itself, never the column's declared type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orlix::db {

enum class StorageClass { Null, Integer, Real, Text, Blob };

struct Blob {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
};

class SqlValue {
 public:
  SqlValue() = default;  // NULL
  SqlValue(std::int64_t v) : v_(v) {}  // NOLINT
  SqlValue(double v) : v_(v) {}  // NOLINT
  SqlValue(std::string v) : v_(std::move(v)) {}  // NOLINT
  SqlValue(const char* v) : v_(std::string(v)) {}  // NOLINT
  SqlValue(Blob v) : v_(std::move(v)) {}  // NOLINT

  StorageClass storage_class() const { return static_cast<StorageClass>(v_.index()); }
  bool is_null() const { return v_.index() == 0; }
  std::int64_t as_integer() const { return std::get<std::int64_t>(v_); }
  double as_real() const { return std::get<double>(v_); }
  const std::string& as_text() const { return std::get<std::string>(v_); }
  const Blob& as_blob() const { return std::get<Blob>(v_); }

  friend bool operator==(const SqlValue&, const SqlValue&) = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> v_;
};

// "INTEGER", "REAL", "TEXT", "BLOB" or "NULL", as used in decoding error details.
const char* to_string(StorageClass c);

}  // namespace orlix::db
