// A backend failure that a lower layer's error caused keeps that error whole, and shows and details exactly as
// the same failure built from the error's text.
#include <gtest/gtest.h>

#include <string>

#include "cloud/cloud_error.h"

namespace orlix::testing {
namespace {

using cloud::CloudError;

// The detail is the lead followed by the cause's text, and to_string() puts the kind's prefix
// before it, so a parse error under "Invalid cloud Ask response: " shows as "Server error: Invalid
// cloud Ask response: " and then that error's own text.
TEST(CloudErrorCause, KeepsItsKindAndTheTextOfTheLeadAndTheCause) {
  const auto cause = error::Error::parse("expected value at line 1");
  const struct {
    std::string_view name;
    CloudError caused;
    CloudError::Kind kind;
    std::string detail;
    std::string text;
  } cases[] = {
      {"server_cause_alone", CloudError::server(cause), CloudError::Kind::Server, cause.to_string(),
       "Server error: " + cause.to_string()},
      {"server_under_a_lead", CloudError::server("Invalid cloud Ask response: ", cause), CloudError::Kind::Server,
       "Invalid cloud Ask response: " + cause.to_string(),
       "Server error: Invalid cloud Ask response: " + cause.to_string()},
      {"network_under_a_lead", CloudError::network("Failed to read WAV sample: ", cause), CloudError::Kind::Network,
       "Failed to read WAV sample: " + cause.to_string(),
       "Network error: Failed to read WAV sample: " + cause.to_string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.caused.kind(), c.kind);
    EXPECT_EQ(c.caused.to_string(), c.text);
    EXPECT_EQ(c.caused.detail(), c.detail) << "what the live relay and the account deletion show";
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(c.caused.cause(), nullptr);
    EXPECT_EQ(*c.caused.cause(), cause);
  }
  // An error built from text alone has a null cause, so a reader of cause() must test it before
  // dereferencing. An expired session has an empty detail, so a screen showing detail() gets no
  // text for it.
  EXPECT_EQ(CloudError::server("HTTP 400: bad").cause(), nullptr);
  EXPECT_EQ(CloudError::session_expired().detail(), "");
}

}  // namespace
}  // namespace orlix::testing
