#include "orlix/db/repository/user_templates.h"

#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kList = "SELECT * FROM user_templates ORDER BY sort_order, id";
constexpr std::string_view kGetById = "SELECT * FROM user_templates WHERE id = ? LIMIT 1";

}  // namespace

Result<std::vector<user_template::Model>> UserTemplateRepository::list(Connection& conn) const {
  auto rows = detail::query_all(conn, kList, {});
  if (!rows) return std::move(rows).error();
  std::vector<user_template::Model> templates;
  templates.reserve(rows->size());
  for (const Row& row : *rows) {
    auto model = user_template::kMapping.read(row);
    if (!model) return std::move(model).error();
    templates.push_back(std::move(*model));
  }
  return templates;
}

Result<std::optional<user_template::Model>> UserTemplateRepository::get_by_id(Connection& conn, std::int32_t id) const {
  auto row = detail::query_first(conn, kGetById, {std::int64_t{id}});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<user_template::Model>();
  auto model = user_template::kMapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<user_template::Model>(std::move(*model));
}

}  // namespace orlix::db
