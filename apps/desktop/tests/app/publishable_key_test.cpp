/*
 * Checks which publishable keys are accepted and the exact text given for a refusal. The check
 * returns a variant: a PublishableKey when the key passes, otherwise the refusal as a string. Most
 * keys are built from readable payloads by a local encoder, while the malformed ones are spelled
 * out.
 */
#include "app/publishable_key.h"

#include <gtest/gtest.h>

#include "orlix/core/base64.h"

namespace orlix::app {
namespace {

// "pk_live_" and the unpadded base64url of `text`.
std::string live_key(std::string_view text) {
  // The standard alphabet is translated to the URL one and the padding dropped: the 10 bytes of
  // "localhost$" encode to 16 characters ending in "==", which leaves 14.
  std::string encoded = base64::encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  for (char& c : encoded) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  return "pk_live_" + encoded;
}

TEST(PublishableKey, ChecksPrefixEncodingAndHostForm) {
  // Format refusals quote the decoded payload after this prefix, with its '$' kept.
  const std::string format = "Invalid CLERK_PUBLISHABLE_KEY payload format: ";
  const struct {
    const char* name;
    std::string key;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {"live_key", live_key("clerk.example.com$"), ""},
      {"trailing_dollar_run", live_key("clerk.example.com$$"), ""},
      {"canonical_padding", "pk_live_" + base64::encode({reinterpret_cast<const std::uint8_t*>("a.b$"), 4}), ""},
      {"dollar_alone", live_key("$"), format + "'$'"},
      {"no_dot", live_key("localhost$"), format + "'localhost$'"},
      {"dollar_inside", live_key("a$b.c$"), format + "'a$b.c$'"},
      {"no_trailing_dollar", live_key("clerk.example.com"), format + "'clerk.example.com'"},
      {"prefix_alone", "pk_live_", format + "''"},
      {"not_base64url", "pk_live_***", "Invalid CLERK_PUBLISHABLE_KEY payload encoding"},
      {"padding_not_canonical", "pk_live_YS5iJA=", "Invalid CLERK_PUBLISHABLE_KEY payload encoding"},
      {"not_utf8", "pk_live_" + std::string("_w"), "Invalid CLERK_PUBLISHABLE_KEY payload utf8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = check_publishable_key(c.key);
    if (c.refusal.empty()) {
      // The streamed std::get runs only when the assertion fails, which is when the variant holds
      // the string.
      ASSERT_TRUE(std::holds_alternative<PublishableKey>(result)) << std::get<std::string>(result);
      EXPECT_EQ(std::get<PublishableKey>(result), (PublishableKey{c.key, "build-time-strict"}));
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result));
      EXPECT_EQ(std::get<std::string>(result), c.refusal);
    }
  }
}

// Only two fragments of the message are checked, so its other wording may change. The empty key
// gets this refusal too.
TEST(PublishableKey, TestAndOtherKeysAreRefusedAsNotLive) {
  for (const std::string key : {"pk_test_Y2xlcmsuZXhhbXBsZS5jb20k", "", "sk_live_abc"}) {
    SCOPED_TRACE(key);
    const auto result = check_publishable_key(key);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find("CLERK_PUBLISHABLE_KEY"), std::string::npos);
    EXPECT_NE(std::get<std::string>(result).find("live-mode"), std::string::npos);
  }
}

}  // namespace
}  // namespace orlix::app
