// The schema writer replays the history itself, so it is built without a current schema.
#include "migration/current_schema.h"

namespace orlix::db::migration {

extern const std::string_view current_schema{};

}  // namespace orlix::db::migration
