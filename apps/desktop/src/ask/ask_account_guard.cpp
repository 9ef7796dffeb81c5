/*
 * Compares the account captured when a question started with the current one, both as a check of
 * its own and as the last step before an answer is handed out.
 */
#include "ask/ask_account_guard.h"

#include <string>
#include <utility>

#include "app/app_state.h"

namespace orlix::ask {

std::optional<AskFailure> ensure_ask_account_unchanged(const app::AppState& state, std::string_view owner_key,
                                                       std::uint64_t session_generation) {
  const app::CaptureOwnerContext now = state.capture().current_capture_owner_context();
  // Both parts must match: the key alone would miss the same owner returning under a new session
  // generation.
  if (now.owner_key == owner_key && now.session_generation == session_generation) return std::nullopt;
  return AskFailure(AskFailureKind::AccountChanged, std::string(kAskAccountChangedText));
}

AskResult<AskResponse> finish_ask_answer(AskResponse response, const app::AppState& state, std::string_view owner_key,
                                         std::uint64_t session_generation) {
  if (auto changed = ensure_ask_account_unchanged(state, owner_key, session_generation)) return std::move(*changed);
  return response;
}

}  // namespace orlix::ask
