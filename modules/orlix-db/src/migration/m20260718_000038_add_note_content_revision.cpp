// A counter the note repository raises whenever a note's content changes; existing notes start at 0.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "notes" ADD COLUMN "content_revision" bigint NOT NULL DEFAULT 0;
)sql";

}  // namespace

Migration m20260718_000038_add_note_content_revision() {
  return script_migration("m20260718_000038_add_note_content_revision", kUp);
}

}  // namespace orlix::db::migration
