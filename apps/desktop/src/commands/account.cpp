// delete_orlix_account: the signed-in user deletes the cloud account from the main window, with the typed word
// DELETE and the session generation the window saw. The backend deletes the account; this device then removes
// the account's sync credentials and sync bookkeeping and signs out as clear_clerk_token does. Notes and
// recordings stay in the local database.
//
// No lock of the whole state exists, so none is held across the request: the handles are copied, and the
// generation is checked again before the cleanup. Once the backend has deleted the account the result is the
// backend's, whatever happens here: a sign-in that moved the generation meanwhile no longer fails the command,
// and the local sign-out runs only while the deleted account's owner key is still the current one.
#include <mutex>
#include <shared_mutex>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_request_support.h"
#include "commands/all.h"
#include "commands/args.h"
#include "app/transcription_runtime.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

struct DeleteAccountApiResponse {
  bool deleted = false;
  bool local_data_retained = false;
};

// Both keys required, booleans, once each (the reader refuses a repeated key); others ignored.
Expected<DeleteAccountApiResponse, std::string> read_delete_account_response(std::string_view body) {
  auto parsed = json::parse_value(body);
  if (!parsed) return parsed.error().to_string();
  if (!parsed->is_object()) return std::string("expected an object");
  DeleteAccountApiResponse out;
  for (auto [key, target] : {std::pair{"deleted", &out.deleted}, std::pair{"local_data_retained", &out.local_data_retained}}) {
    const auto found = parsed->find(key);
    if (found == parsed->end()) return fmt::format("missing field `{}`", key);
    if (!found->is_boolean()) return fmt::format("invalid type for `{}`: expected a boolean", key);
    *target = found->get<bool>();
  }
  return out;
}

Reply delete_account(const CommandCall& call, std::uint64_t expected_generation) {
  const auto& state = call.app.state;
  auto& store = *state->auth_store();
  const cloud::CloudClient& cloud = state->cloud_client();

  if (store.clerk_session_generation() != expected_generation) return CommandError("account_changed");
  const std::string owner_key = store.local_owner_key();
  auto token = store.get_access_token();
  if (!token) {
    auto refreshed = refresh_runtime_access_token(store, cloud, std::nullopt, call.stop);
    if (!refreshed) return CommandError(refreshed.error());
    if (!*refreshed) return CommandError("You must be signed in to delete your account.");
    token = std::move(*refreshed);
  }

  net::HttpRequest request{.method = net::HttpMethod::Delete, .url = cloud.base_url() + "/api/account"};
  net::set_json_body(request, R"({"confirmation":"DELETE"})");
  auto response = cloud.send_authorized(std::move(request), *token, call.stop);
  if (!response) return CommandError("Account deletion request failed: " + response.error().detail());
  if (response->status < 200 || response->status > 299) {
    return CommandError(fmt::format("Account deletion failed ({}): {}", net::status_text(response->status),
                                    response->body));
  }
  auto deleted = read_delete_account_response(response->body);
  if (!deleted) return CommandError("Invalid account deletion response: " + deleted.error());

  // The backend has deleted the account: from here on the command reports its result.
  bool sync_credentials_removed = true;
  Status cleaned = store.clerk_session_generation() == expected_generation
                       ? state->account_sync_cleanup().remove_account_sync_data(owner_key)
                       : Status(error::Error::validation("account_changed"));
  if (!cleaned) {
    sync_credentials_removed = false;
    log::warn(app::kAppTarget, "Account deleted; local sync credential cleanup needs retry error={}",
              log::untrusted(cleaned.error().to_string()));
  }

  {
    std::unique_lock transition(*store.session_transition_lock());
    if (store.local_owner_key() != owner_key) {
      log::warn(app::kAppTarget, "Account deleted; local sign-out skipped because another account is signed in");
    } else {
      // Work that recorded the privacy or capture generation drops its result instead of delivering it.
      state->capture().privacy_generation()->fetch_add(1);
      state->capture().advance_capture_generation();
      store.clear();
      for (const auto& live : state->live_sessions()) live->abort_active();
      (void)call.app.platform.events.emit("clerk-transport-auth-cleared", json::Value());
    }
  }

  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("deleted", deleted->deleted);
  object.field_bool("localDataRetained", deleted->local_data_retained);
  object.field_bool("syncCredentialsRemoved", sync_credentials_removed);
  object.close();
  return JsonText{std::move(out)};
}

void delete_orlix_account(PendingCall call) {
  auto confirmation = require_string(call.call(), "confirmation");
  if (!confirmation) return call.answer(confirmation.error());
  auto generation = require_arg<std::uint64_t>(call.call(), "expectedAuthGeneration");
  if (!generation) return call.answer(generation.error());
  if (call.call().window_label != kMainWindowLabel) return call.answer(CommandError("main_window_required"));
  if (text::trim_white_space(*confirmation) != "DELETE") return call.answer(CommandError("confirmation_required"));
  // The request, the keyring and the database block.
  call.app().runtime.run_blocking([call, generation = *generation] {
    call.answer(delete_account(call.call(), generation));
  });
}

}  // namespace

void register_account_commands(CommandRegistry& registry) {
  // delete_orlix_account {confirmation, expectedAuthGeneration} -> {deleted, localDataRetained,
  // syncCredentialsRemoved}; main window only; deletes the cloud account, this device's sync data and signs out.
  registry.add("delete_orlix_account", delete_orlix_account);
}

}  // namespace orlix::commands
