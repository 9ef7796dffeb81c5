// The core's log capture, under the name the application's tests use.
#pragma once

#include "orlix/core/testing/log_capture.h"

namespace orlix::app::testing {

using log::testing::LogCapture;
using log::testing::LogLine;

}  // namespace orlix::app::testing
