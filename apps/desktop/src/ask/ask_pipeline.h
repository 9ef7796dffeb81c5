// The whole of one Ask question: guards, follow-up rewrite and period, the exact answers of the fitness tables
// and of stored facts, then note retrieval and the memory agent's answer over the memory snapshot. The cheapest
// exact answer wins; the backend is called last. Every answer passes the account guard before it is returned.
//   auto response = ask::ask_question({.state = *state, .models = models}, question, history, {});
// Blocks on the database, the local models (run on the caller's thread) and the backend: call it from a task
// that may block. Nothing is written to the database.
#pragma once

#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "ask/ask_failure.h"
#include "ask/ask_ranking_models.h"
#include "ask/ask_records.h"
#include "ask/qa_turn.h"

namespace orlix::app {
class AppState;
}

namespace orlix::ask {

inline constexpr std::size_t kMaxAskQuestionChars = 2000;
inline constexpr std::string_view kAskQuestionTooLongText = "Ask questions must be 2000 characters or fewer.";
inline constexpr std::string_view kAskSignInText = "Sign in to use Ask.";

struct AskServices {
  const app::AppState& state;
  const AskRankingModels& models;
  std::stop_token stop{};  // ends a backend call early
};

// The answer to `question`; `history` is oldest first (none: empty), `profile` none means fast. Fails with
// InvalidInput (too long), SignedOut, AccountChanged, or the failing stage's kind and text.
AskResult<AskResponse> ask_question(const AskServices& services, std::string_view question,
                                    const std::optional<std::vector<QATurn>>& history,
                                    std::optional<AskProfile> profile);

}  // namespace orlix::ask
