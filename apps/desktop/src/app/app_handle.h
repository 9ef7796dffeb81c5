// Everything a command or a background task reaches: the shared runtime, the shared application state and the
// platform services. One exists per process, built once the start-up steps have succeeded; its parts must
// outlive every task of the runtime.
#pragma once

#include "app/app_state.h"
#include "app/runtime.h"
#include "platform/platform.h"

namespace orlix::app {

struct AppHandle {
  Runtime& runtime;
  SharedState state;
  platform::Platform platform;
};

}  // namespace orlix::app
