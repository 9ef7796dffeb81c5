// The samples of a 16-bit PCM WAV file, for tests that feed a recorded fixture or compare what was written; none,
// and a failed test, when the file does not read as a WAV.
//   const auto speech = wav_samples(fs::path(ORLIX_AUDIO_FIXTURES_DIR) / "speech_16k.wav");
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "orlix/audio/engine/wav_reader.h"

namespace orlix::audio::testing {

inline std::vector<std::int16_t> wav_samples(const std::filesystem::path& path) {
  auto info = read_wav_info(path);
  EXPECT_TRUE(info) << path;
  if (!info) return {};
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(info->data_offset));
  std::vector<std::int16_t> samples(info->data_bytes / sizeof(std::int16_t));
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(info->data_bytes));
  return samples;
}

}  // namespace orlix::audio::testing
