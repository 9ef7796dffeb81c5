/*
 * Builds the database type error for a text that matches no value of an enum, naming both.
 */
#include "orlix/db/enum_texts.h"

#include <fmt/format.h>

namespace orlix::db {

error::Error unknown_enum_text(std::string_view type_name, std::string_view text) {
  return error::Error::database(error::DbError::type(fmt::format("unexpected value for {} enum: {}", type_name, text)));
}

}  // namespace orlix::db
