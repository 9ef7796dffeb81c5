// Everything a command or a background task reaches: the shared runtime, the shared application state and the
// platform services. One exists per process, built once the start-up steps have succeeded; its parts must
// outlive every task of the runtime.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "app/runtime.h"
#include "app/steady_timers.h"
#include "contracts/note_ranking.h"
#include "platform/platform.h"

namespace orlix::app {

struct AppHandle {
  Runtime& runtime;
  SharedState state;
  platform::Platform platform;
  // Timers on the state's steady clock, for work due long after it was asked for (a dictation's time limit).
  std::shared_ptr<SteadyTimers> timers;
  // The embedding and reranking calls that rank notes for Ask; shared by every question.
  std::shared_ptr<const contracts::AskRankingModels> ask_ranking_models;
};

}  // namespace orlix::app
