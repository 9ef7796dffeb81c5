// Reads of the note templates (`user_templates`): the built-in ones and the user's own, interleaved by
// `sort_order`. Templates belong to the installation; writing them, and refusing to delete built-in ones,
// is the template commands' business.
//   UserTemplateRepository templates;
//   auto all = templates.list(conn);
// Holds no state. Failures, a row that cannot be read included, are the database variant of error::Error.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/user_template.h"

namespace orlix::db {

class UserTemplateRepository {
 public:
  // Every template, by `sort_order` and then by `id`.
  Result<std::vector<user_template::Model>> list(Connection& conn) const;

  // The template `id`, or nullopt.
  Result<std::optional<user_template::Model>> get_by_id(Connection& conn, std::int32_t id) const;
};

}  // namespace orlix::db
