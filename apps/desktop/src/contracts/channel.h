// The application's queues between threads are the core's bounded channel.
#pragma once

#include "orlix/core/channel.h"

namespace orlix::contracts {

using orlix::Channel;

}  // namespace orlix::contracts
