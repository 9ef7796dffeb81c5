/*
 * Cuts a recording from front to back, each piece beginning where the last one ended, as long as
 * enough samples remain for another cut.
 */
#include "recognition_pieces.h"

#include <limits>

namespace orlix::stt {

namespace {

constexpr std::size_t kFrame = kRecognitionSampleRate / 10;
constexpr std::size_t kCutSearch = 10 * kRecognitionSampleRate;

double energy(std::span<const float> frame) {
  double sum = 0;
  for (const float s : frame) sum += static_cast<double>(s) * s;
  return sum;
}

// Where the piece that begins at `start` ends: the end of the quietest frame in the last kCutSearch samples
// before start + kPieceSamples.
std::size_t cut_after(std::span<const float> samples, std::size_t start) {
  // From start 0 the limit is 1920000 and the search begins at 1760000, so a piece lasts 110.1 to
  // 120 seconds.
  const std::size_t limit = start + kPieceSamples;
  std::size_t best = limit;
  double quietest = std::numeric_limits<double>::max();
  for (std::size_t frame = limit - kCutSearch; frame + kFrame <= limit; frame += kFrame) {
    const double e = energy(samples.subspan(frame, kFrame));
    // Of equally quiet frames the earliest wins.
    if (e < quietest) {
      quietest = e;
      best = frame + kFrame;
    }
  }
  return best;
}

}  // namespace

std::vector<RecognitionPiece> recognition_pieces(std::span<const float> samples) {
  std::vector<RecognitionPiece> pieces;
  std::size_t start = 0;
  // A cut needs 150 seconds left: 149 seconds stay one piece, and 150 leave at least 30 after the
  // cut.
  while (samples.size() - start >= kPieceSamples + kShortestLastPiece) {
    const std::size_t end = cut_after(samples, start);
    pieces.push_back({start, samples.subspan(start, end - start)});
    start = end;
  }
  pieces.push_back({start, samples.subspan(start)});
  return pieces;
}

}  // namespace orlix::stt
