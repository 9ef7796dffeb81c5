// The two model calls of Ask's note ranking, as retrieval uses them: AskModels' in the application, fakes in
// tests. Both block; retrieval runs them on its own thread, a task of the blocking pool.
//   AskRankingModels models = ask_ranking_models(shared_ask_models);
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "ask/ask_models.h"

namespace orlix::ask {

using contracts::AskRankingModels;

// The calls of `models`, which the returned functions keep alive.
AskRankingModels ask_ranking_models(std::shared_ptr<AskModels> models);

// The ranking calls the application carries, which the composition root built with ask_ranking_models().
const AskRankingModels& carried_ranking_models(const app::AppHandle& app);

}  // namespace orlix::ask
