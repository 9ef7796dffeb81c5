// The current schema as one SQL script, made by the build from the schema history (tools/
// write_current_schema.cpp): every table, index, trigger and row that Migrator::migrations() leaves in an empty
// database, except the bookkeeping table. Empty in the writer itself.
#pragma once

#include <string_view>

namespace orlix::db::migration {

extern const std::string_view current_schema;

}  // namespace orlix::db::migration
