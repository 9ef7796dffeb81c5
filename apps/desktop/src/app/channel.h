// The application's queues between threads are the core's bounded channel.
#pragma once

#include "orlix/core/channel.h"

namespace orlix::app {

using orlix::Channel;

}  // namespace orlix::app
