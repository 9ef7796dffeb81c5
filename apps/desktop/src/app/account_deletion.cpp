#include "app/account_deletion.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_request_support.h"
#include "orlix/core/log.h"
#include "orlix/json/convert.h"

namespace orlix::app {
namespace {

struct DeleteAccountApiResponse {
  bool deleted = false;
  bool local_data_retained = false;
};

constexpr std::string_view kInvalidDeletionResponse = "Invalid account deletion response: ";

AppFailure invalid_deletion_response(std::string_view problem) {
  return AppFailure(AppFailureKind::InvalidReply, std::string(kInvalidDeletionResponse) + std::string(problem));
}

// Both keys required, booleans, once each (the reader refuses a repeated key); others ignored.
AppResult<DeleteAccountApiResponse> read_delete_account_response(std::string_view body) {
  auto parsed = json::parse_value(body);
  if (!parsed) return AppFailure(AppFailureKind::InvalidReply, std::string(kInvalidDeletionResponse), parsed.error());
  if (!parsed->is_object()) return invalid_deletion_response("expected an object");
  DeleteAccountApiResponse out;
  for (auto [key, target] : {std::pair{"deleted", &out.deleted}, std::pair{"local_data_retained", &out.local_data_retained}}) {
    const auto found = parsed->find(key);
    if (found == parsed->end()) return invalid_deletion_response(fmt::format("missing field `{}`", key));
    if (!found->is_boolean()) {
      return invalid_deletion_response(fmt::format("invalid type for `{}`: expected a boolean", key));
    }
    *target = found->get<bool>();
  }
  return out;
}

// The backend's deletion, with the access token refreshed when none is stored.
AppResult<DeleteAccountApiResponse> request_account_deletion(AppHandle& app, std::stop_token stop) {
  auto& store = *app.state->auth_store();
  const cloud::CloudClient& cloud = app.state->cloud_client();
  auto token = store.get_access_token();
  if (!token) {
    auto refreshed = app::refresh_runtime_access_token(store, cloud, std::nullopt, stop);
    if (!refreshed) return refreshed.error();
    if (!*refreshed) return AppFailure(AppFailureKind::NotSignedIn, "You must be signed in to delete your account.");
    token = std::move(*refreshed);
  }

  net::HttpRequest request{.method = net::HttpMethod::Delete, .url = cloud.base_url() + "/api/account"};
  net::set_json_body(request, R"({"confirmation":"DELETE"})");
  auto response = cloud.send_authorized(std::move(request), *token, stop);
  if (!response) {
    return AppFailure(AppFailureKind::Network, "Account deletion request failed: " + response.error().detail());
  }
  if (response->status == 401) {
    // A refused token can come back quoted in the body: the error names the status only.
    return AppFailure(AppFailureKind::Refused,
                      fmt::format("Account deletion failed ({})", net::status_text(response->status)));
  }
  if (response->status < 200 || response->status > 299) {
    return AppFailure(AppFailureKind::Refused,
                      fmt::format("Account deletion failed ({}): {}", net::status_text(response->status),
                                  cloud::reply_body_excerpt(response->body)));
  }
  return read_delete_account_response(response->body);
}

// Removes the account's sync credentials and rows unless another session began meanwhile; false when not
// everything could be removed.
bool remove_sync_data(AppHandle& app, const std::string& owner_key, std::uint64_t expected_generation) {
  auto& store = *app.state->auth_store();
  AccountSyncCleanup* cleanup = app.state->account_sync_cleanup();
  Status cleaned = store.clerk_session_generation() != expected_generation
                       ? Status(error::Error::validation("account_changed"))
                   : cleanup == nullptr ? Status(error::Error::validation("no sync cleanup in this build"))
                                        : cleanup->remove_account_sync_data(owner_key);
  if (cleaned) return true;
  log::warn(kAppTarget, "Account deleted; local sync credential cleanup needs retry error={}",
            log::untrusted(cleaned.error().to_string()));
  return false;
}

// Signs out as a sign-out does, while the deleted account is still the signed-in one.
void sign_out_deleted_account(AppHandle& app, const std::string& owner_key) {
  auto& store = *app.state->auth_store();
  std::unique_lock transition(*store.session_transition_lock());
  if (store.local_owner_key() != owner_key) {
    log::warn(kAppTarget, "Account deleted; local sign-out skipped because another account is signed in");
    return;
  }
  // Work that recorded the privacy or capture generation drops its result instead of delivering it.
  app.state->capture().advance_privacy_generation();
  app.state->capture().advance_capture_generation();
  store.clear();
  for (const auto& live : app.state->live_sessions()) live->abort_active();
  (void)app.platform.events.emit("clerk-transport-auth-cleared", json::Value());
}

}  // namespace

AppResult<AccountDeletion> delete_cloud_account(AppHandle& app, std::uint64_t expected_generation,
                                                std::stop_token stop) {
  auto& store = *app.state->auth_store();
  if (store.clerk_session_generation() != expected_generation) {
    return AppFailure(AppFailureKind::AccountChanged, "account_changed");
  }
  const std::string owner_key = store.local_owner_key();
  auto deleted = request_account_deletion(app, stop);
  if (!deleted) return deleted.error();

  // The backend has deleted the account: from here on the result is the backend's.
  AccountDeletion out{.deleted = deleted->deleted, .local_data_retained = deleted->local_data_retained};
  out.sync_credentials_removed = remove_sync_data(app, owner_key, expected_generation);
  sign_out_deleted_account(app, owner_key);
  return out;
}

}  // namespace orlix::app
