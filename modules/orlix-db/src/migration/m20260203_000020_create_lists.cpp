// Named lists with three built-in ones (ids 1 to 3 in a new table); items go with their list.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// The seed rows are a plain INSERT into a column that is UNIQUE, so the script fails if a list
// named 'groceries' already exists. "icon_emoji" holds words such as 'cart', not the emoji itself.
// The cascade to "list_items" works only on connections with SQLite's foreign key enforcement
// turned on. "note_id" has no foreign key, so an item keeps the id of a deleted note.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "lists" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "name" varchar(100) NOT NULL UNIQUE,
  "list_type" varchar(30) NOT NULL DEFAULT 'general',
  "description" text NULL,
  "icon_emoji" varchar(10) NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_with_timezone_text NULL
);
CREATE TABLE IF NOT EXISTS "list_items" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "list_id" bigint NOT NULL,
  "text" text NOT NULL,
  "completed" boolean NOT NULL DEFAULT FALSE,
  "sort_order" integer NOT NULL DEFAULT 0,
  "note_id" bigint NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "completed_at" timestamp_with_timezone_text NULL,
  FOREIGN KEY ("list_id") REFERENCES "lists" ("id") ON DELETE CASCADE
);
INSERT INTO "lists" ("name", "list_type", "icon_emoji")
VALUES ('groceries', 'shopping', 'cart'), ('ideas', 'general', 'bulb'), ('reading', 'reading', 'book');
CREATE INDEX "idx_list_items_list" ON "list_items" ("list_id");
CREATE INDEX "idx_list_items_sort" ON "list_items" ("list_id", "sort_order");
)sql";

}  // namespace

// "sort_order" defaults to 0, so items added without one tie and need a second sort key.
Migration m20260203_000020_create_lists() {
  return script_migration("m20260203_000020_create_lists", kUp);
}

}  // namespace orlix::db::migration
