#include "recognition_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orlix::stt {
namespace {

constexpr std::size_t kSecond = kRecognitionSampleRate;

// `seconds` of a steady tone, with a tenth of a second of silence starting at each of `quiet` (in samples).
std::vector<float> tone(std::size_t seconds, std::vector<std::size_t> quiet = {}) {
  std::vector<float> samples(seconds * kSecond, 0.5f);
  for (const std::size_t at : quiet) std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(at), kSecond / 10, 0.0f);
  return samples;
}

TEST(RecognitionPieces, TheRecordingIsCutIntoPiecesThatCoverEverySampleOnce) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::vector<std::size_t> starts;
  };
  const std::vector<Case> cases = {
      {"short", tone(10), {0}},
      {"a rest too short to stand alone stays with its piece", tone(149), {0}},
      // Without a quiet frame every frame is as loud: the first of the search wins.
      {"steady sound is cut ten seconds before the piece's end", tone(150), {0, 110 * kSecond + kSecond / 10}},
      {"the cut ends the quietest frame", tone(300, {115 * kSecond, 230 * kSecond}),
       {0, 115 * kSecond + kSecond / 10, 230 * kSecond + kSecond / 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = recognition_pieces(c.samples);
    std::vector<std::size_t> starts;
    std::size_t next = 0;
    for (const auto& piece : pieces) {
      starts.push_back(piece.start);
      EXPECT_EQ(piece.start, next) << "pieces follow each other";
      EXPECT_EQ(piece.samples.data(), c.samples.data() + piece.start);
      EXPECT_LE(piece.samples.size(), kPieceSamples + kShortestLastPiece);
      next = piece.start + piece.samples.size();
    }
    EXPECT_EQ(next, c.samples.size()) << "the last piece ends with the recording";
    EXPECT_EQ(starts, c.starts);
  }
}

}  // namespace
}  // namespace orlix::stt
