// The recent briefing synthesised by the backend from the local evidence, shown only when neither the account
// nor the evidence changed while the backend worked.
#pragma once

#include <cstdint>
#include <stop_token>

#include "app/app_state.h"
#include "ask/ask_failure.h"
#include "records/recent_briefing_response.h"

namespace orlix::ask {

// The local briefing when there is no evidence to synthesise; fails with the window's texts when signed out
// (SignedOut), when the backend fails or answers without a briefing (Service), or when the account or the evidence
// changed meanwhile (AccountChanged, CapturesChanged). Blocks on the database and the network: call it from the
// blocking pool.
AskResult<records::RecentBriefingResponse> synthesise_recent_briefing(const app::AppState& state, std::uint8_t days,
                                                                      std::stop_token stop);

}  // namespace orlix::ask
