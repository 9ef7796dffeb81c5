// Keeps an Ask answer computed for one account from reaching the window after the account changed. Ask captures
// the owner key and the sign-in session generation when it starts and checks them again before it calls the
// backend and before it answers.
//   const auto owner = state.capture().current_capture_owner_context();   // at the start
//   ...
//   return finish_ask_answer(std::move(response), state, owner.owner_key, owner.session_generation);
// Safe from any thread; reads the account under its own brief lock and never waits for I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ask/ask_failure.h"
#include "ask/ask_records.h"

namespace orlix::app {
class AppState;
}

namespace orlix::ask {

inline constexpr std::string_view kAskAccountChangedText =
    "ASK_ACCOUNT_CHANGED: Account changed while Ask was working. Please try again.";

// None while the owner key is byte-for-byte the captured one and the generation is unchanged; otherwise the
// AccountChanged with the ASK_ACCOUNT_CHANGED text.
std::optional<AskFailure> ensure_ask_account_unchanged(const app::AppState& state, std::string_view owner_key,
                                                       std::uint64_t session_generation);

// `response` when the account is unchanged; otherwise the guard's error, and the answer is dropped.
AskResult<AskResponse> finish_ask_answer(AskResponse response, const app::AppState& state, std::string_view owner_key,
                                         std::uint64_t session_generation);

}  // namespace orlix::ask
