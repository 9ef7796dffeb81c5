// A finished batch job as the engine-neutral TranscriptionOutput.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <set>

#include "orlix/core/white_space.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {

namespace {

// Stands in for an utterance without a confidence, so it also counts in the overall average.
constexpr float kDefaultSegmentConfidence = 0.85f;

// Seconds as whole milliseconds, truncated; negative and NaN give 0, beyond the range the largest value.
std::uint64_t seconds_to_ms(double seconds) {
  const double ms = seconds * 1000.0;
  if (std::isnan(ms) || ms <= 0) return 0;
  // The bound is 2^64; casting a double at or above it to uint64_t is undefined, so the test comes
  // before the cast. In range, 1.2345 s becomes about 1234.5 and then 1234.
  if (ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

// Marks after which the next piece follows without a space.
bool is_opening_mark(char c) {
  return c == '"' || c == '\'' || c == '(' || c == '-' || c == '/' || c == '[' || c == '{';
}

// Marks that attach to the text before them.
bool is_closing_mark(char c) {
  return c == '!' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?' || c == ']' || c == '}';
}

struct Paragraph {
  std::optional<std::string> speaker;
  std::string text;
};

// Consecutive segments of one speaker joined into paragraphs, each "Speaker N: text" (or the bare text without
// a speaker), separated by a blank line.
std::string speaker_paragraphs(const std::vector<TranscriptionSegment>& segments) {
  std::vector<Paragraph> paragraphs;
  for (const auto& segment : segments) {
    const std::string_view piece = text::trim_white_space(segment.text);
    if (piece.empty()) continue;
    // Two segments without a speaker also compare equal and join. A skipped blank segment does not
    // break a paragraph, whatever its speaker.
    if (!paragraphs.empty() && paragraphs.back().speaker == segment.speaker) {
      // Never empty, since blank pieces are skipped, so back() is valid. "Hello" and "world" give
      // "Hello world", "(" and "yes" give "(yes", "yes" and "?" give "yes?".
      std::string& text = paragraphs.back().text;
      // Pieces are trimmed, so a paragraph never ends in white space.
      if (!is_opening_mark(text.back()) && !is_closing_mark(piece.front())) text += ' ';
      text += piece;
    } else {
      paragraphs.push_back({segment.speaker, std::string(piece)});
    }
  }
  std::string out;
  for (const auto& paragraph : paragraphs) {
    if (!out.empty()) out += "\n\n";
    if (paragraph.speaker) out += fmt::format("{}: ", *paragraph.speaker);
    out += paragraph.text;
  }
  return out;
}

}  // namespace

// Takes the result by value and moves most of its strings out. The utterances are handled first,
// because the speaker count, the average confidence and the multi-speaker text all depend on that
// pass.
TranscriptionOutput GladiaEngine::convert_result(gladia::TranscriptionResult result) const {
  TranscriptionOutput out;
  gladia::TranscriptionData& transcription = result.transcription;

  out.segments.reserve(transcription.utterances.size());
  std::set<std::string> speakers;
  float confidence_sum = 0.0f;
  for (auto& utterance : transcription.utterances) {
    TranscriptionSegment segment{
        .start_ms = seconds_to_ms(utterance.start),
        .end_ms = seconds_to_ms(utterance.end),
        .text = std::move(utterance.text),
        .confidence = utterance.confidence ? static_cast<float>(*utterance.confidence) : kDefaultSegmentConfidence,
        .sentiment = std::move(utterance.sentiment),
    };
    if (utterance.speaker) {
      segment.speaker = fmt::format("Speaker {}", *utterance.speaker);
      // Distinct labels are counted, not utterances; those without a speaker add nothing.
      speakers.insert(*segment.speaker);
    }
    confidence_sum += segment.confidence;
    out.segments.push_back(std::move(segment));
  }

  // Only the first language reported is kept; the configured one, then "en", fills in when there
  // is none.
  if (!transcription.languages.empty()) {
    out.language = std::move(transcription.languages.front());
  } else {
    out.language = config_.language.value_or("en");
  }

  if (result.chapters) {
    for (auto& chapter : *result.chapters) {
      out.chapters.push_back({.title = std::move(chapter.title),
                              .summary = std::move(chapter.summary),
                              .start_ms = seconds_to_ms(chapter.start),
                              .end_ms = seconds_to_ms(chapter.end)});
    }
  }
  if (result.named_entity_recognition) {
    for (auto& entity : *result.named_entity_recognition) {
      // Entity positions are copied unchanged, while the chapter times above become milliseconds.
      out.entities.push_back({.entity = std::move(entity.entity),
                              .entity_type = std::move(entity.entity_type),
                              .start = entity.start,
                              .end = entity.end});
    }
  }

  // Two distinct labels are needed for paragraphs. One label, or none, gives the service's own
  // transcript trimmed, even if some utterances lack a speaker.
  out.text = speakers.size() >= 2 ? speaker_paragraphs(out.segments)
                                  : std::string(text::trim_white_space(transcription.full_transcript));
  out.summary = std::move(result.summarization);
  out.duration_ms = seconds_to_ms(result.metadata.audio_duration);
  out.created_at = clock_.now();
  // Divisor 1 for no segments gives 0 instead of NaN. Confidences of 0.95 and a missing one give
  // (0.95 + 0.85) / 2 = 0.9.
  out.confidence = confidence_sum / static_cast<float>(out.segments.empty() ? 1 : out.segments.size());
  out.from_cloud = true;
  return out;
}

}  // namespace orlix::stt
