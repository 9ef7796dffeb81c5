// Everything a command or a background task reaches: the shared runtime, the shared application state and the
// platform services. One exists per process, built once the start-up steps have succeeded; its parts must
// outlive every task of the runtime.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "app/runtime.h"
#include "platform/platform.h"

namespace orlix::app {

struct AppHandle {
  Runtime& runtime;
  SharedState state;
  platform::Platform platform;
  // The embedding and reranking calls that rank notes for Ask, shared by every question. The core only carries
  // them: the composition root builds them and the ask room reads them (ask/ask_ranking_models.h).
  std::shared_ptr<const void> ask_ranking_models;
};

}  // namespace orlix::app
