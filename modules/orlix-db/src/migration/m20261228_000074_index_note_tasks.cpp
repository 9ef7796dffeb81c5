// Finds a note's tasks by the note: the note list counts the live tasks of each note of its page, and a note's
// deletion removes its tasks. Without it both read every task of the user, which grows with the library.
// Holding the user and the deletion mark as well, the count is answered from the index alone.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_tasks_note_user_deleted" ON "tasks" ("note_id", "user_id", "deleted_at");
)sql";

}  // namespace

Migration m20261228_000074_index_note_tasks() {
  return script_migration("m20261228_000074_index_note_tasks", kUp);
}

}  // namespace orlix::db::migration
