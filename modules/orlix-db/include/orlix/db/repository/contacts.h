// The user's contacts (`contacts`). Every operation is confined to one user id and one owner key: a contact
// of another user, of another account or without an owner key is invisible, and a new one carries both.
//   ContactRepository contacts;
//   auto ana = contacts.create(conn, user_id, owner_key, {.name = "Ana", .email = "ana@example.com"});
//   auto spoken = contacts.find_by_name(conn, user_id, owner_key, "ana");
// Holds no state but its clock and opens no transaction. Failures are the database variant of error::Error;
// a row that cannot be read fails the whole call. Absence is nullopt or an empty list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/contact.h"

namespace orlix::db {

// A contact to create; absent texts are stored as NULL. Nothing is trimmed or validated: an empty name is
// stored as it is.
struct NewContact {
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  PreferredChannel preferred_channel = PreferredChannel::Email;
  std::optional<std::string> notes;
};

class ContactRepository {
 public:
  explicit ContactRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Every contact of the user and owner, in the database's order.
  Result<std::vector<contact::Model>> list(Connection& conn, std::int64_t user_id, std::string_view owner_key) const;

  // The contact `id`, or nullopt.
  Result<std::optional<contact::Model>> get_by_id(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                  std::int64_t id) const;

  // Inserts the contact under the user id and owner key with `created_at` = `updated_at` = now; returns it
  // with its new id.
  Result<contact::Model> create(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                const NewContact& contact) const;

  // The first contact (in the database's order) whose name contains `name`, not trimmed, both lowercased by
  // Unicode rules; nullopt for an empty name, without a query. `%`, `_` and `\` in the name match only
  // themselves, so a typed fragment never acts as a wildcard and never picks an arbitrary contact.
  Result<std::optional<contact::Model>> find_by_name(Connection& conn, std::int64_t user_id,
                                                     std::string_view owner_key, std::string_view name) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
