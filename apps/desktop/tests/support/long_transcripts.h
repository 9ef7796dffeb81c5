// Transcripts no dictation gives but a stuck transcription or a paste may: a workout line followed by one
// piece repeated up to 1 MiB, in the shapes that once stalled the rules ("a", "a-", "a ", digits and units).
//   for (const auto& shape : long_workout_transcripts()) reprocess(shape.text);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlix::testing {

struct LongTranscript {
  std::string_view name;
  std::string text;
};

inline std::vector<LongTranscript> long_workout_transcripts() {
  constexpr std::size_t kMiB = 1 << 20;
  const auto workout_then = [](std::string_view piece) {
    std::string text = "bench press 3 sets of 10 reps at 80 kg ";
    while (text.size() < kMiB) text += piece;
    return text;
  };
  std::vector<LongTranscript> shapes;
  shapes.push_back({"a plain word", workout_then("a")});
  shapes.push_back({"a hyphen chain", workout_then("a-")});
  shapes.push_back({"\"a \" repeated", workout_then("a ")});
  shapes.push_back({"digits and units", workout_then("5 kg 10 x 3 km 12 min 1h30 ")});
  return shapes;
}

}  // namespace orlix::testing
