/*
 * Turns SQL text into a migration step, keeping only a view of it, so the text must outlive the
 * migration.
 */
#include "migration/migration_list.h"

namespace orlix::db::migration {

Migration script_migration(std::string name, std::string_view sql) {
  return {std::move(name), [sql](Connection& db) { return db.execute_script(sql); }};
}

}  // namespace orlix::db::migration
