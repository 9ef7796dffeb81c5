// Reads of the user's contacts (`contacts`); contacts are written elsewhere. Both reads are confined to one
// user id and one owner key: a contact of another user, of another account or without an owner key is
// invisible.
//   ContactRepository contacts;
//   auto all = contacts.list(conn, user_id, owner_key);
// Holds no state. Failures are the database variant of error::Error; a row that cannot be read fails the
// whole call. Absence is nullopt or an empty list.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/contact.h"

namespace orlix::db {

class ContactRepository {
 public:
  // Every contact of the user and owner, in the database's order.
  Result<std::vector<contact::Model>> list(Connection& conn, std::int64_t user_id, std::string_view owner_key) const;

  // The contact `id`, or nullopt.
  Result<std::optional<contact::Model>> get_by_id(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                  std::int64_t id) const;
};

}  // namespace orlix::db
