#include "orlix/db/repository/settings.h"

#include "orlix/db/field_codec.h"
#include "orlix/db/stored_date_time.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kSelectValue = R"(SELECT "value" FROM "settings" WHERE "key" = ?1 LIMIT 1)";

constexpr std::string_view kUpsert =
    R"(INSERT INTO "settings" ("key", "value", "updated_at") VALUES (?1, ?2, ?3) )"
    R"(ON CONFLICT ("key") DO UPDATE SET "value" = excluded."value", "updated_at" = excluded."updated_at")";

constexpr std::string_view kSelectAll = R"(SELECT "key", "value" FROM "settings")";

}  // namespace

Result<std::optional<std::string>> SettingsRepository::get(Connection& conn, std::string_view key) const {
  auto row = detail::query_first(conn, kSelectValue, {std::string(key)});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<std::string>();
  auto value = read_field<std::string>(**row, {}, "value");
  if (!value) return std::move(value).error();
  return std::optional<std::string>(std::move(*value));
}

Status SettingsRepository::set(Connection& conn, std::string_view key, std::string_view value) const {
  auto written = detail::execute(conn, kUpsert,
                                 {std::string(key), std::string(value), format_stored_date_time(clock_->now())});
  if (!written) return std::move(written).error();
  return ok();
}

Result<std::unordered_map<std::string, std::string>> SettingsRepository::get_all(Connection& conn) const {
  auto rows = detail::query_all(conn, kSelectAll, {});
  if (!rows) return std::move(rows).error();
  std::unordered_map<std::string, std::string> settings;
  for (const Row& row : *rows) {
    auto key = read_field<std::string>(row, {}, "key");
    if (!key) return std::move(key).error();
    auto value = read_field<std::string>(row, {}, "value");
    if (!value) return std::move(value).error();
    settings.insert_or_assign(std::move(*key), std::move(*value));
  }
  return settings;
}

}  // namespace orlix::db
