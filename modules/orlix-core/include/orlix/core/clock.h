// Where code that stamps or compares times takes "now" from, so that tests can set the time instead of
// sleeping. Production code passes system_clock(); tests pass a clock they move by hand.
#pragma once

#include "orlix/core/timestamp.h"

namespace orlix::time {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current instant in UTC. Safe to call from any thread.
  virtual Timestamp now() const = 0;
};

// The system's real-time clock. Lives for the whole program.
const Clock& system_clock();

}  // namespace orlix::time
