// The test model and the spoken fixture, shared by the tests that run the library in this process and through
// its worker.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <vector>

#include "orlix/stt/whisper/wav_16k.h"

namespace orlix::stt::testing {

inline const std::filesystem::path kModel = ORLIX_TEST_WHISPER_MODEL_PATH;
inline const std::filesystem::path kSpeech = ORLIX_SPEECH_FIXTURE_PATH;

// The spoken fixture said `times` over: the test model decodes speech token by token for seconds, so a run over
// this lasts far longer than any check of a stop waits.
inline std::vector<float> repeated_speech(std::size_t times) {
  auto wav = read_wav_16k_mono(kSpeech);
  EXPECT_TRUE(wav) << wav.error().to_string();
  std::vector<float> samples;
  for (std::size_t i = 0; wav && i < times; ++i) samples.insert(samples.end(), wav->samples.begin(), wav->samples.end());
  return samples;
}

}  // namespace orlix::stt::testing
