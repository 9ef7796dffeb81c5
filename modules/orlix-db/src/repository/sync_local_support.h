// What the files of the local sync repository share: its fixed-text errors and the read of an optional row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/core/error.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db::sync_local_detail {

inline error::Error custom(std::string_view text) {
  return error::Error::database(error::DbError::custom(std::string(text)));
}
inline error::Error not_found(std::string_view text) {
  return error::Error::database(error::DbError::record_not_found(std::string(text)));
}

// The row read through `mapping`, or nullopt when the query found none.
template <class Model, class M>
Result<std::optional<Model>> read_optional(const M& mapping, Result<std::optional<Row>> row) {
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<Model>();
  auto model = mapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<Model>(std::move(*model));
}

}  // namespace orlix::db::sync_local_detail
