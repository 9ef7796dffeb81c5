#include "orlix/db/repository/contacts.h"

#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kList = "SELECT * FROM contacts WHERE user_id = ? AND owner_key = ?";
constexpr std::string_view kGetById = "SELECT * FROM contacts WHERE user_id = ? AND owner_key = ? AND id = ? LIMIT 1";

}  // namespace

Result<std::vector<contact::Model>> ContactRepository::list(Connection& conn, std::int64_t user_id,
                                                            std::string_view owner_key) const {
  auto rows = detail::query_all(conn, kList, {user_id, std::string(owner_key)});
  if (!rows) return std::move(rows).error();
  std::vector<contact::Model> contacts;
  contacts.reserve(rows->size());
  for (const Row& row : *rows) {
    auto contact = contact::kMapping.read(row);
    if (!contact) return std::move(contact).error();
    contacts.push_back(std::move(*contact));
  }
  return contacts;
}

Result<std::optional<contact::Model>> ContactRepository::get_by_id(Connection& conn, std::int64_t user_id,
                                                                   std::string_view owner_key, std::int64_t id) const {
  auto row = detail::query_first(conn, kGetById, {user_id, std::string(owner_key), id});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<contact::Model>();
  auto contact = contact::kMapping.read(**row);
  if (!contact) return std::move(contact).error();
  return std::optional<contact::Model>(std::move(*contact));
}

}  // namespace orlix::db
