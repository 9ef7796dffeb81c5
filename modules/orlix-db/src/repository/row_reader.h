// Reads hand-selected query rows field by field. A NULL in a required field does not stop the read: the
// remaining fields are read and the first such field is reported at the end. A database-level failure (a
// missing column, a stored value of a refused class, an unknown enumeration text) stops the read at once and is
// the one reported.
//   RowReader r(row);
//   r.read("id", out.id); r.read("summary", out.summary);
//   if (auto s = r.status(); !s) return s.error();
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/field_codec.h"

namespace orlix::db::detail {

class RowReader {
 public:
  explicit RowReader(const Row& row) : row_(row) {}

  template <class T>
  void read(std::string_view column, T& out) {
    if (fatal_) return;
    if constexpr (!IsOptional<T>::value) {
      const SqlValue* value = row_.find(column);
      if (value != nullptr && value->is_null()) {
        if (!first_null_) first_null_ = null_value_error(column);
        return;
      }
    }
    auto value = read_field<T>(row_, {}, column);
    if (!value) {
      fatal_ = std::move(value).error();
      return;
    }
    out = std::move(*value);
  }

  // An optional JSON document kept as text (read_document_field): a value that is not text reads as absent.
  void read_document(std::string_view column, std::optional<std::string>& out) {
    if (fatal_) return;
    auto value = read_document_field(row_, {}, column);
    if (!value) {
      fatal_ = std::move(value).error();
      return;
    }
    out = std::move(*value);
  }

  Status status() const {
    if (fatal_) return *fatal_;
    if (first_null_) return *first_null_;
    return ok();
  }

 private:
  const Row& row_;
  std::optional<error::Error> fatal_;
  std::optional<error::Error> first_null_;
};

}  // namespace orlix::db::detail
