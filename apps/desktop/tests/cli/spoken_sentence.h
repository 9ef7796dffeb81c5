// The spoken sentence that the end-to-end sessions play into the private sound server's microphone (its
// samples, 16 kHz mono), with two seconds of silence before and after it as a user's pauses.
//   server->feed_microphone(spoken_feed(speech_samples()));
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "orlix/audio/engine/wav_reader.h"

namespace orlix::testing {

inline std::vector<std::int16_t> speech_samples() {
  const std::filesystem::path path = ORLIX_SPEECH_WAV_PATH;
  auto info = audio::read_wav_info(path);
  EXPECT_TRUE(info) << path;
  if (!info) return {};
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(info->data_offset));
  std::vector<std::int16_t> samples(info->data_bytes / sizeof(std::int16_t));
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(info->data_bytes));
  return samples;
}

// Two seconds of silence, `speech`, two more seconds.
inline std::vector<std::int16_t> spoken_feed(const std::vector<std::int16_t>& speech) {
  std::vector<std::int16_t> feed(2 * 16000, 0);
  feed.insert(feed.end(), speech.begin(), speech.end());
  feed.insert(feed.end(), 2 * 16000, 0);
  return feed;
}

}  // namespace orlix::testing
