// A condition for the WHERE clause of a select, update or delete: SQL text with "?" placeholders and the
// values they take, in placeholder order. The text is fixed by the code that builds the condition; values are
// always bound, never written into the text.
#pragma once

#include <string>
#include <vector>

#include "orlix/db/sql_value.h"

namespace orlix::db {

struct Condition {
  std::string sql;                // e.g. "notes.owner_key = ?"
  std::vector<SqlValue> params;   // e.g. {"auth:issuer:subject"}
  friend bool operator==(const Condition&, const Condition&) = default;
};

}  // namespace orlix::db
