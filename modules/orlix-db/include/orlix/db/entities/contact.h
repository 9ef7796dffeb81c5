// The `contacts` table: people the user writes to. `owner_key` is the record's third field although the
// table added it as its last column; reads and writes go by column name, so the order does not matter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::db {

enum class PreferredChannel { Email, Sms, None };
inline constexpr auto kPreferredChannelTexts = enum_table<PreferredChannel>(
    "PreferredChannel",
    {{PreferredChannel::Email, "email"}, {PreferredChannel::Sms, "sms"}, {PreferredChannel::None, "none"}});
constexpr const auto& enum_texts(PreferredChannel) { return kPreferredChannelTexts; }

namespace contact {

struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;  // absent on rows from before contacts were scoped to an account
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  PreferredChannel preferred_channel = PreferredChannel::Email;
  std::optional<std::string> notes;
  time::Timestamp created_at;
  std::optional<time::Timestamp> updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "contacts",
    key("id", &Model::id),
    field("user_id", &Model::user_id),
    field("owner_key", &Model::owner_key),
    field("name", &Model::name),
    field("email", &Model::email),
    field("phone", &Model::phone),
    field("preferred_channel", &Model::preferred_channel),
    field("notes", &Model::notes),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
};

}  // namespace contact
}  // namespace orlix::db
