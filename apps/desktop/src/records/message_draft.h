// The draft of a task's message as generate_draft replies it: an e-mail {"type":"email","to","subject","body"}
// or a text message {"type":"sms","to","body"}.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct MessageDraft {
  enum class Kind { Email, Sms };
  Kind kind = Kind::Email;
  std::string to;                      // the contact's stored address or number
  std::optional<std::string> subject;  // e-mail only, and always present there
  std::string body;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Enum<records::MessageDraft::Kind> {
  static constexpr std::string_view names[] = {"email", "sms"};
};

template <>
struct Record<records::MessageDraft> {
  using T = records::MessageDraft;
  static constexpr std::string_view name = "MessageDraft";
  static constexpr auto fields = std::tuple{
      required("type", &T::kind),
      required("to", &T::to),
      optional("subject", &T::subject).omitted_when_absent(),
      required("body", &T::body),
  };
};

}  // namespace orlix::json
