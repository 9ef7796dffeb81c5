// The name of the meeting template chosen for a capture.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "notes" ADD COLUMN "meeting_template" varchar(40) NULL;
)sql";

}  // namespace

Migration m20260321_000001_add_meeting_template() {
  return script_migration("m20260321_000001_add_meeting_template", kUp);
}

}  // namespace orlix::db::migration
