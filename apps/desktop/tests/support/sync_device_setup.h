// What makes an application core one device of the sync account, for the tests and benchmarks that run
// devices against the fake sync service: the sign-in calls of the account's user, and sync switched on through
// the engine's own steps (the root key in the keyring, the device registered, the account's flags set).
//   for (const auto& call : sign_in_calls(token)) EXPECT_EQ(app.call(call.command, call.args), call.reply);
//   if (auto failed = switch_sync_on(state, credentials, kOwner, key)) FAIL() << *failed;
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "orlix/sync/root_key.h"
#include "platform/credential_store.h"

namespace orlix::sync::testing {

// The account every device signs in to: its user at the sign-in service and its scope on the device.
inline constexpr const char* kServiceAccount = "user_1";
inline constexpr const char* kOwner = "auth:https://clerk.example:user_1";

// A root key of 32 bytes of `fill`; every device of the account holds key_filled(3).
inline RootKey key_filled(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  return RootKey(std::span<const std::uint8_t, 32>(bytes));
}

struct SignInCall {
  std::string command;
  std::string args;
  std::string reply;  // as "ok:<json>", what a fresh core answers
};

// The calls that sign a fresh core in with the session token `token` (session "sess_1"), in order.
std::vector<SignInCall> sign_in_calls(std::string_view token);

// Stores `root_key` as `owner`'s root key in `credentials`, registers the device at the realm's epoch (the first
// device creates the realm at epoch 1) and switches sync on with the key configured. The failed step, with its
// code, or nothing.
std::optional<std::string> switch_sync_on(const app::AppState& state, platform::CredentialStore& credentials,
                                          std::string_view owner, RootKey root_key);

}  // namespace orlix::sync::testing
