// The sign-in service's publishable key, fixed when the application is built (from CLERK_PUBLISHABLE_KEY in the
// environment of the build). A release needs a live-mode key: "pk_live_" followed by the base64url encoding of
// the service's front-end host name ending in "$".
//   auto key = resolve_publishable_key();   // {key, "build-time-strict"} or the refusal text
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace orlix::app {

struct PublishableKey {
  std::string key;
  std::string source;  // "build-time-strict"
  friend bool operator==(const PublishableKey&, const PublishableKey&) = default;
};

// The key compiled into this build, checked by check_publishable_key.
std::variant<PublishableKey, std::string> resolve_publishable_key();

// Checks, first failure wins: the live-mode prefix; the payload (everything after "pk_live_") decodes as
// base64url without padding, or with canonical padding ("Invalid CLERK_PUBLISHABLE_KEY payload encoding");
// the bytes are UTF-8 ("Invalid CLERK_PUBLISHABLE_KEY payload utf8"); the text ends in "$" and, without its
// trailing "$" run, is non-empty, holds no "$" and at least one "." ("Invalid CLERK_PUBLISHABLE_KEY payload
// format: '{text}'"). Returns the key with the source label, or the error text.
std::variant<PublishableKey, std::string> check_publishable_key(std::string_view key);

}  // namespace orlix::app
