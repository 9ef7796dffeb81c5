/*
 * Gathers the recent evidence from the database, has the backend synthesise it and gathers the
 * evidence again before the result is merged. The account is read at the start and once more after
 * the backend call; its owner key, its user id and the evidence fingerprint must all be unchanged
 * for a generated briefing to be returned. Empty evidence or disallowed cloud calls end the path
 * early with the local response, without a request.
 */
#include "ask/briefing_generation.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/logging.h"
#include "ask/dashboard_account.h"
#include "ask/recent_briefing.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "orlix/core/log.h"

namespace orlix::ask {
namespace {

// The backend gave no briefing: its client's account check, or any other failure of the service.
AskFailure unavailable(const cloud::CloudError& e) {
  const AskFailureKind kind = e.kind() == cloud::CloudError::Kind::AccountChanged ? AskFailureKind::AccountChanged
                                                                                  : AskFailureKind::Service;
  return AskFailure(kind, "Recent briefing unavailable: ", e);
}

// The backend's synthesis of `evidence` for the account as it was when the evidence was gathered.
AskResult<cloud::CloudRecentBriefing> request_synthesis(const app::AppState& state, const AccountContext& account,
                                                        const RecentBriefingEvidence& evidence,
                                                        const std::string& token, std::uint8_t days,
                                                        std::stop_token stop) {
  const cloud::CloudClient cloud = state.cloud_client();
  const cloud::CloudAskRequest request{
      .question = fmt::format("Create my briefing for the last {} days.", days),
      .notes_context = evidence.context,
      .profile = "fast",
      .response_format = "recent_briefing",
      .briefing_days = days,
  };
  // The idempotency key is built from the owner, the days and the evidence fingerprint, which are
  // the same values when a request is repeated over unchanged evidence.
  auto answer = cloud.send_ask_request(request, *state.auth_store(), account.owner_key, account.generation, token,
                                       briefing_idempotency_key(account.owner_key, days, evidence.fingerprint),
                                       stop);
  if (!answer) return unavailable(answer.error());
  // An answer can arrive without the structured part; wrapping this as a server error gives it the
  // same failure path as an error of the call itself.
  if (!answer->briefing) {
    return unavailable(cloud::CloudError::server("Cloud briefing response was missing structured data"));
  }
  return std::move(*answer->briefing);
}

}  // namespace

AskResult<records::RecentBriefingResponse> synthesise_recent_briefing(const app::AppState& state, std::uint8_t days,
                                                                      std::stop_token stop) {
  auto db = database_of(state);
  if (!db) return db.error();
  const AccountContext before = account_of(state);
  // Read before the evidence but tested only after the two local exits, so a signed-out user still
  // gets a local briefing when there is no evidence or cloud calls are off.
  const std::optional<std::string> token = state.auth_store()->get_access_token();

  auto evidence = gather_recent_briefing_evidence(**db, state.clock(), before.owner_key, before.aliases,
                                                  before.user_id, days);
  if (!evidence) return evidence.error();
  if (evidence->sources.empty()) return local_recent_briefing_response(*evidence);
  // Must stay ahead of request_synthesis, which sends the evidence text to the backend.
  if (!state.agent().config_copy().privacy.allows_cloud_calls()) {
    log::info(app::kAppTarget, "Recent briefing synthesised locally: cloud processing is turned off");
    return local_recent_briefing_response(*evidence);
  }
  if (!token) {
    return AskFailure(AskFailureKind::SignedOut,
                      "Sign in to generate a sourced AI briefing. The local preview stays available.");
  }
  auto briefing = request_synthesis(state, before, *evidence, *token, days, stop);
  if (!briefing) return briefing.error();

  // A sign-in can happen while the backend works, so the account is read anew and compared with
  // the one the evidence was gathered for.
  const AccountContext after = account_of(state);
  if (after.owner_key != before.owner_key || after.user_id != before.user_id) {
    return AskFailure(AskFailureKind::AccountChanged,
                      "Account changed while the briefing was generated. Nothing was displayed.");
  }
  auto fresh = gather_recent_briefing_evidence(**db, state.clock(), after.owner_key, after.aliases, after.user_id,
                                               days);
  if (!fresh) return fresh.error();
  if (fresh->fingerprint != evidence->fingerprint) {
    return AskFailure(AskFailureKind::CapturesChanged,
                      "Recent captures changed while the briefing was generated. Refresh and try again.");
  }
  const std::string generated_at = time::format_timestamp(state.clock().now(), time::UtcDesignator::PlusZero);
  return merge_generated_briefing(*fresh, *briefing, generated_at);
}

}  // namespace orlix::ask
