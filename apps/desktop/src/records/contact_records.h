// A contact as the UI receives it (without its user id and owner key), the `input` of create_contact, and the
// readings of typed channel words and of names or "@" mentions.
//   auto channel = contacts::parse_channel(input.preferred_channel.value_or("")).value_or(PreferredChannel::Email);
//   std::string_view name = contacts::mentioned_name("  @Ana ");   // "Ana"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "orlix/db/entities/contact.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct ContactResponse {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::string preferred_channel;  // "email", "sms" or "none"
  std::optional<std::string> notes;
  std::string created_at;
  std::optional<std::string> updated_at;
};

// Texts are stored as given, untrimmed; an unknown or absent channel word stores e-mail.
struct CreateContactInput {
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> preferred_channel;
  std::optional<std::string> notes;
};

namespace contacts {

ContactResponse contact_to_response(db::contact::Model row);

// "email", "sms" or "none" in any letter case, compared whole (nothing trimmed); none for any other text.
std::optional<db::PreferredChannel> parse_channel(std::string_view text);

// The name a typed name or mention stands for: trimmed, then every leading "@" removed (what follows them is
// kept as it is, a blank included). Empty when nothing is left.
std::string_view mentioned_name(std::string_view name_or_mention);

}  // namespace contacts
}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::ContactResponse> {
  using T = records::ContactResponse;
  static constexpr std::string_view name = "ContactResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      optional("email", &T::email),
      optional("phone", &T::phone),
      required("preferredChannel", &T::preferred_channel),
      optional("notes", &T::notes),
      required("createdAt", &T::created_at),
      optional("updatedAt", &T::updated_at),
  };
};

template <>
struct Record<records::CreateContactInput> {
  using T = records::CreateContactInput;
  static constexpr std::string_view name = "CreateContactInput";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      optional("email", &T::email),
      optional("phone", &T::phone),
      optional("preferredChannel", &T::preferred_channel),
      optional("notes", &T::notes),
  };
};

}  // namespace orlix::json
