#include "orlix/db/entities/dictation.h"

#include <string>

#include "orlix/core/ascii_case.h"

namespace orlix::db {

ContentType content_type_from_string(std::string_view name) {
  // ASCII lowercasing gives the same answers as full Unicode lowercasing here: the only non-ASCII
  // characters that lowercase into ASCII are the Kelvin sign (to "k", in none of the words) and the dotted
  // capital I (to "i" plus a combining dot, which no word equals).
  const std::string lower = text::to_ascii_lowercase(name);
  if (lower == "note") return ContentType::Note;
  if (lower == "email") return ContentType::Email;
  if (lower == "sms" || lower == "message") return ContentType::Sms;
  if (lower == "code") return ContentType::Code;
  if (lower == "command" || lower == "terminal") return ContentType::Command;
  return ContentType::Other;
}

}  // namespace orlix::db
