/*
 * Converts a stored contact row into the reply for the UI, and reads typed channel words and
 * names. The functions keep no state and depend on no call order.
 */
#include "records/contact_records.h"

#include <utility>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/db/enum_texts.h"
#include "records/parsed_text.h"

namespace orlix::records::contacts {

// The row is taken by value so its texts can be moved out; a caller that still needs its row
// passes a copy.
ContactResponse contact_to_response(db::contact::Model row) {
  return ContactResponse{
      .id = row.id,
      .name = std::move(row.name),
      .email = std::move(row.email),
      .phone = std::move(row.phone),
      .preferred_channel = std::string(db::enum_text(row.preferred_channel)),
      .notes = std::move(row.notes),
      .created_at = utc_instant_text(row.created_at),
      .updated_at = optional_utc_instant_text(row.updated_at),
  };
}

std::optional<db::PreferredChannel> parse_channel(std::string_view text) {
  return db::enum_texts(db::PreferredChannel{}).find(text::to_lowercase(text));
}

// The result is a view into the argument's characters, so it must not outlive that text. " @@Ana "
// gives "Ana", "@ Ana" gives " Ana" and "@@" gives an empty view.
std::string_view mentioned_name(std::string_view name_or_mention) {
  std::string_view name = text::trim_white_space(name_or_mention);
  const std::size_t first_kept = name.find_first_not_of('@');
  return first_kept == std::string_view::npos ? std::string_view() : name.substr(first_kept);
}

}  // namespace orlix::records::contacts
