// The spoken sentence that the end-to-end sessions play into the private sound server's microphone (its
// samples, 16 kHz mono), with two seconds of silence before and after it as a user's pauses.
//   server->feed_microphone(spoken_feed(speech_samples()));
#pragma once

#include <cstddef>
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

// The sentence said again and again, at least `seconds` long: a dictation over which the random-weight test model
// runs for many seconds (about a fifth of the speech's length on free cores).
inline std::vector<std::int16_t> repeated_speech(std::size_t seconds) {
  const auto sentence = speech_samples();
  std::vector<std::int16_t> speech;
  while (speech.size() < seconds * 16000) speech.insert(speech.end(), sentence.begin(), sentence.end());
  return speech;
}

}  // namespace orlix::testing
