/*
 * Keeps settings as text under a key, with one statement for writing and two for reading. A stored
 * value that is not text is logged and treated as if the key were absent, both for one key and for
 * the whole map.
 */
#include "orlix/db/repository/settings.h"

#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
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

// The row's value when it is text. Anything else reads as the key absent, so that one row of another writer does
// not fail every setting.
std::optional<std::string> text_value(const Row& row, std::string_view key) {
  // A NULL value also lands in the warning, as its storage class is not Text.
  const SqlValue* value = row.find("value");
  if (value != nullptr && value->storage_class() == StorageClass::Text) return value->as_text();
  log::warn("orlix_db", "Setting {} holds {} where a text is expected; it reads as absent", text::quoted(key),
            value == nullptr ? "nothing" : to_string(value->storage_class()));
  return std::nullopt;
}

}  // namespace

Result<std::optional<std::string>> SettingsRepository::get(Connection& conn, std::string_view key) const {
  auto row = detail::query_first(conn, kSelectValue, {std::string(key)});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<std::string>();
  return text_value(**row, key);
}

Status SettingsRepository::set(Connection& conn, std::string_view key, std::string_view value) const {
  // Insert and overwrite are one statement, so no read is needed first. An existing key gets the
  // new value and a new updated_at.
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
    // An unreadable key fails the whole call, unlike an unreadable value, because there is no name
    // to leave out.
    if (!key) return std::move(key).error();
    auto value = text_value(row, *key);
    // Skipped settings are missing from the map, not present with an empty value.
    if (value) settings.insert_or_assign(std::move(*key), std::move(*value));
  }
  return settings;
}

}  // namespace orlix::db
