// How many threads a recognition run computes on: as many as the cores this process may run on (its affinity
// mask, which a container's CPU set or `taskset` narrows), at most four. The library's own default counts every
// core of the machine; its threads wait for each other by spinning, so more threads than cores make every model
// step, and with it the check for a stop between steps, many times slower.
#pragma once

namespace orlix::stt {

inline constexpr int kMaxRecognitionThreads = 4;

int recognition_threads();

}  // namespace orlix::stt
