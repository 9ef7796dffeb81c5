// The spoken sentence that the end-to-end sessions play into the private sound server's microphone (its
// samples, 16 kHz mono), with two seconds of silence before and after it as a user's pauses.
//   server->feed_microphone(spoken_feed(speech_samples()));
#pragma once

#include <cstdint>
#include <vector>

#include "orlix/audio/testing/wav_samples.h"

namespace orlix::testing {

inline std::vector<std::int16_t> speech_samples() {
  return orlix::audio::testing::wav_samples(ORLIX_SPEECH_WAV_PATH);
}

// Two seconds of silence, `speech`, two more seconds.
inline std::vector<std::int16_t> spoken_feed(const std::vector<std::int16_t>& speech) {
  std::vector<std::int16_t> feed(2 * 16000, 0);
  feed.insert(feed.end(), speech.begin(), speech.end());
  feed.insert(feed.end(), 2 * 16000, 0);
  return feed;
}

}  // namespace orlix::testing
