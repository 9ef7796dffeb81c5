// The note templates (`user_templates`): the built-in ones and the user's own, interleaved by `sort_order`.
// Templates belong to the installation; refusing to delete built-in ones is the template commands' business.
//   UserTemplateRepository templates;
//   auto all = templates.list(conn);
//   auto made = templates.create(conn, {.name = "Retro", .icon = "R", .prompt_text = "...", .extract_fields = "[]"});
//   auto now_default = templates.update(conn, made->id, {.is_default = true});
// Holds no state but its clock. Failures, a row that cannot be read included, are the database variant of
// error::Error, and NotFound "Template {id} not found" for an update of an absent template.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/user_template.h"

namespace orlix::db {

// A template of the user's own: never built-in, never the default when created.
struct NewUserTemplate {
  std::string name;
  std::string icon;
  std::string prompt_text;
  std::string extract_fields;  // the JSON text of an array of field names
};

// The columns an update writes: each given one replaces the stored value, an absent one keeps it.
struct UserTemplateChanges {
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::string> prompt_text;
  std::optional<std::string> extract_fields;
  std::optional<bool> is_default;
  std::optional<std::int32_t> sort_order;
};

// NotFound "Template {id} not found", the failure of a change to an absent template.
error::Error user_template_not_found(std::int32_t id);

class UserTemplateRepository {
 public:
  explicit UserTemplateRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Every template, by `sort_order` and then by `id`.
  Result<std::vector<user_template::Model>> list(Connection& conn) const;

  // The template `id`, or nullopt.
  Result<std::optional<user_template::Model>> get_by_id(Connection& conn, std::int32_t id) const;

  // The highest `sort_order` of all templates; nullopt when there are none.
  Result<std::optional<std::int32_t>> highest_sort_order(Connection& conn) const;

  // Inserts the template after every other one: `sort_order` one above the highest (1 in an empty table;
  // the largest 32-bit value stays itself, and equal orders list by id, so it still comes last), with
  // `created_at` = `updated_at` = now. Returns it with its new id.
  Result<user_template::Model> create(Connection& conn, const NewUserTemplate& created) const;

  // Writes the given columns and `updated_at` = now to the template `id` and returns it as stored;
  // `is_builtin` is never written. Making a template the default that is not yet one first clears the flag
  // (and stamps `updated_at`) on every other default; the read, the clearing and the update run in one
  // transaction, so concurrent switches leave exactly one default and a failure changes nothing.
  Result<user_template::Model> update(Connection& conn, std::int32_t id, const UserTemplateChanges& changes) const;

  // Deletes the template `id`; an absent id changes nothing and succeeds.
  Status remove(Connection& conn, std::int32_t id) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
