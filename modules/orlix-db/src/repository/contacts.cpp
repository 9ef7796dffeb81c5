/*
 * Reads, creates and searches the contacts of a user, with each query limited to one user_id and
 * owner_key. The two single-contact lookups share first_contact and differ only in their SQL and
 * parameters. The name search lowercases both sides: the stored name in SQL, the wanted name
 * before it is bound.
 */
#include "orlix/db/repository/contacts.h"

#include "orlix/core/lowercase.h"
#include "repository/like_pattern.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kList = "SELECT * FROM contacts WHERE user_id = ? AND owner_key = ?";
constexpr std::string_view kGetById = "SELECT * FROM contacts WHERE user_id = ? AND owner_key = ? AND id = ? LIMIT 1";
// unicode_lower is not built into SQLite, so it has to be registered on the connection before this
// runs; SQLite's own case folding covers ASCII only. Without an ORDER BY, any one of several
// matching contacts may be returned.
constexpr std::string_view kFindByName =
    "SELECT * FROM contacts WHERE user_id = ? AND owner_key = ? AND unicode_lower(name) LIKE ? ESCAPE '\\' LIMIT 1";

// Three outcomes: an error if the query or the decoding fails, an empty optional if no row
// matches, otherwise the contact. The parameters must follow the order of the placeholders in the
// SQL.
Result<std::optional<contact::Model>> first_contact(Connection& conn, std::string_view sql,
                                                    const std::vector<SqlValue>& params) {
  auto row = detail::query_first(conn, sql, params);
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<contact::Model>();
  auto contact = contact::kMapping.read(**row);
  if (!contact) return std::move(contact).error();
  return std::optional<contact::Model>(std::move(*contact));
}

}  // namespace

Result<std::vector<contact::Model>> ContactRepository::list(Connection& conn, std::int64_t user_id,
                                                            std::string_view owner_key) const {
  auto rows = detail::query_all(conn, kList, {user_id, std::string(owner_key)});
  if (!rows) return std::move(rows).error();
  std::vector<contact::Model> contacts;
  contacts.reserve(rows->size());
  for (const Row& row : *rows) {
    auto contact = contact::kMapping.read(row);
    // One unreadable row fails the whole list.
    if (!contact) return std::move(contact).error();
    contacts.push_back(std::move(*contact));
  }
  return contacts;
}

Result<std::optional<contact::Model>> ContactRepository::get_by_id(Connection& conn, std::int64_t user_id,
                                                                   std::string_view owner_key, std::int64_t id) const {
  return first_contact(conn, kGetById, {user_id, std::string(owner_key), id});
}

Result<contact::Model> ContactRepository::create(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                 const NewContact& contact) const {
  // The clock is read once, so a new contact has equal created_at and updated_at.
  const time::Timestamp now = clock_->now();
  ChangeSet changes = contact::kMapping.new_change_set();
  changes.set("user_id", user_id);
  changes.set("owner_key", owner_key);
  changes.set("name", contact.name);
  changes.set("email", contact.email);
  changes.set("phone", contact.phone);
  changes.set("preferred_channel", contact.preferred_channel);
  changes.set("notes", contact.notes);
  changes.set("created_at", now);
  changes.set("updated_at", now);
  return contact::kMapping.insert(conn, changes);
}

Result<std::optional<contact::Model>> ContactRepository::find_by_name(Connection& conn, std::int64_t user_id,
                                                                      std::string_view owner_key,
                                                                      std::string_view name) const {
  // An empty name would give the pattern %%, which matches every name, so it is answered as not
  // found.
  if (name.empty()) return std::optional<contact::Model>();
  // The name may match anywhere: "Ann" becomes %ann% and finds "Joanna". Escaping is applied to
  // the lowercased text before the outer wildcards are added, so those two keep their meaning.
  const std::string pattern = "%" + detail::escape_like(text::to_lowercase(name)) + "%";
  return first_contact(conn, kFindByName, {user_id, std::string(owner_key), pattern});
}

}  // namespace orlix::db
