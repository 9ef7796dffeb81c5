// A long recording is handed to the library in pieces of about two minutes. Before its first check for a stop
// the library computes the spectrogram of everything it is given (about 3 ms of one core per second of audio)
// and detects the language; a piece bounds that, so a stop ends the run within a second however long the
// recording is. Each cut falls on the quietest tenth of a second in the last ten seconds before it, between
// words, as the library's own 30-second windows end on a word's boundary.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orlix::stt {

inline constexpr std::size_t kRecognitionSampleRate = 16000;
inline constexpr std::size_t kPieceSamples = 120 * kRecognitionSampleRate;
// The last piece is at least this long: a shorter rest goes with the piece before.
inline constexpr std::size_t kShortestLastPiece = 30 * kRecognitionSampleRate;

struct RecognitionPiece {
  std::size_t start = 0;  // the first sample's index in the recording
  std::span<const float> samples;
};

// The pieces, in order, covering every sample once; one piece when the recording is short.
std::vector<RecognitionPiece> recognition_pieces(std::span<const float> samples);

}  // namespace orlix::stt
