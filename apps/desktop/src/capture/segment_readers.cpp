/*
 * Turns transcript JSON, or plain text with a duration, into timed segments. read_item builds one
 * entry from one JSON item and drops it when it has no text; parse_segment_array keeps each entry
 * as a segment and sorts them, while group_words joins entries into sentence-like groups.
 * parse_word_timestamp_segments chooses between the two by the shape of the JSON.
 * fallback_segments_from_text works without timestamps: it splits at sentence marks and shares out
 * the duration by length in bytes.
 */
#include "capture/segment_readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "capture/segment_fields.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"

namespace orlix::capture::types {
namespace {

constexpr std::array<std::string_view, 3> kTextAliases = {"text", "word", "content"};
constexpr std::array<std::string_view, 3> kSpeakerAliases = {"speaker", "speaker_label", "speakerLabel"};
// The stored form's key must stay first in each time list, because time_field treats the front
// alias differently from the rest.
constexpr std::array<std::string_view, 4> kSegmentStartAliases = {"start_ms", "startMs", "start_time_ms", "start"};
constexpr std::array<std::string_view, 4> kSegmentEndAliases = {"end_ms", "endMs", "end_time_ms", "end"};
constexpr std::array<std::string_view, 3> kWordStartAliases = {"start_ms", "startMs", "start"};
constexpr std::array<std::string_view, 3> kWordEndAliases = {"end_ms", "endMs", "end"};

// The three minimums are the lengths given when an end is missing or not after its start: a
// segment starting at 2000 with no end runs to 2400.
constexpr std::uint64_t kSegmentMinimumMs = 400;
constexpr std::uint64_t kWordMinimumMs = 120;
constexpr std::uint64_t kGroupMinimumMs = 300;
constexpr std::size_t kMaxWordsPerGroup = 14;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Compares against the maximum minus b, since a + b would already have wrapped by the time it
  // could be tested.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A time under `aliases`, whose first one is the stored form's own key: a non-negative integer there is
// milliseconds already. Everything else follows first_number_field's rule.
std::optional<std::uint64_t> time_field(const json::Value& item, std::span<const std::string_view> aliases) {
  if (item.is_object()) {
    const auto own = item.find(aliases.front());
    if (own != item.end()) {
      // Without this shortcut a stored 400 would be read as seconds and become 400000. A fraction
      // or a negative number falls through to the general rule: 0.5 gives 500 and -5 gives 0.
      if (own->is_number_unsigned()) return own->get<std::uint64_t>();
      if (own->is_number_integer() && own->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(own->get<std::int64_t>());
      }
    }
  }
  return first_number_field(item, aliases);
}

float confidence_field(const json::Value& item) {
  if (!item.is_object()) return 0;
  const auto found = item.find("confidence");
  if (found == item.end() || !found->is_number()) return 0;
  return static_cast<float>(found->get<double>());
}

// One timed item (segment or word); nothing when its text is absent or blank.
std::optional<notes::types::SegmentResponse> read_item(const json::Value& item, std::span<const std::string_view> start_aliases,
                                         std::span<const std::string_view> end_aliases, std::uint64_t minimum_ms) {
  auto text = first_string_field(item, kTextAliases);
  if (!text || text::is_blank(*text)) return std::nullopt;
  const std::uint64_t start = time_field(item, start_aliases).value_or(0);
  const std::uint64_t end = time_field(item, end_aliases).value_or(start);
  return notes::types::SegmentResponse{.start_ms = start,
                         .end_ms = end > start ? end : saturating_add(start, minimum_ms),
                         .text = std::move(*text),
                         .speaker = first_string_field(item, kSpeakerAliases),
                         .confidence = confidence_field(item)};
}

// Trimming first keeps trailing white space from hiding the mark.
bool ends_sentence(std::string_view word) {
  const auto trimmed = text::trim_white_space(word);
  return !trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == '!' || trimmed.back() == '?');
}

// Needs at least one word: front, back and the mean confidence are undefined for an empty span.
// group_words guarantees this.
notes::types::SegmentResponse merge_group(std::span<const notes::types::SegmentResponse> words) {
  std::string joined;
  float confidence_sum = 0;
  std::optional<std::string> speaker;
  for (const auto& word : words) {
    // The span is contiguous, so comparing addresses picks out the first word, the one that gets
    // no space before it.
    if (&word != words.data()) joined += ' ';
    joined += word.text;
    confidence_sum += word.confidence;
    // The first word that names a speaker decides for the whole group.
    if (!speaker && word.speaker) speaker = word.speaker;
  }
  const std::uint64_t start = words.front().start_ms;
  const std::uint64_t end = words.back().end_ms;
  return notes::types::SegmentResponse{.start_ms = start,
                         .end_ms = end > start ? end : saturating_add(start, kGroupMinimumMs),
                         .text = std::string(text::trim_white_space(joined)),
                         .speaker = std::move(speaker),
                         .confidence = confidence_sum / static_cast<float>(words.size())};
}

std::vector<notes::types::SegmentResponse> group_words(const json::Value& array) {
  std::vector<notes::types::SegmentResponse> words;
  for (const auto& element : array) {
    if (auto word = read_item(element, kWordStartAliases, kWordEndAliases, kWordMinimumMs)) {
      words.push_back(std::move(*word));
    }
  }
  std::vector<notes::types::SegmentResponse> groups;
  std::size_t begin = 0;
  while (begin < words.size()) {
    std::size_t end = begin;
    // The closing word belongs to its group, and each round takes at least one word, so the outer
    // loop ends. With 20 words of which only the 16th ends a sentence, the groups hold 14, 2 and 4
    // words.
    while (end < words.size() && end - begin < kMaxWordsPerGroup) {
      if (ends_sentence(words[end++].text)) break;
    }
    auto group = merge_group(std::span<const notes::types::SegmentResponse>(words).subspan(begin, end - begin));
    if (!group.text.empty()) groups.push_back(std::move(group));
    begin = end;
  }
  return groups;
}

}  // namespace

std::vector<notes::types::SegmentResponse> parse_segment_array(const json::Value& array) {
  std::vector<notes::types::SegmentResponse> segments;
  if (!array.is_array()) return segments;
  for (const auto& element : array) {
    if (auto segment = read_item(element, kSegmentStartAliases, kSegmentEndAliases, kSegmentMinimumMs)) {
      segments.push_back(std::move(*segment));
    }
  }
  // Stable, so items with equal starts, such as those without any time (all 0), keep their order
  // in the array.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const notes::types::SegmentResponse& a, const notes::types::SegmentResponse& b) { return a.start_ms < b.start_ms; });
  return segments;
}

std::optional<std::vector<notes::types::SegmentResponse>> parse_word_timestamp_segments(std::string_view text) {
  auto parsed = json::parse_value(text);
  if (!parsed) return std::nullopt;
  std::vector<notes::types::SegmentResponse> segments;
  if (parsed->is_array()) {
    segments = parse_segment_array(*parsed);
  } else if (parsed->is_object()) {
    // The order is a preference: a key whose array yields no usable entry gives way to the next,
    // and the first that yields one ends the search.
    for (const std::string_view key : {"utterances", "segments", "words"}) {
      const auto found = parsed->find(key);
      if (found == parsed->end() || !found->is_array()) continue;
      segments = key == "words" ? group_words(*found) : parse_segment_array(*found);
      if (!segments.empty()) break;
    }
  }
  // Unparsable text, a bare scalar and JSON without usable entries all look the same to the
  // caller: nothing, never an empty list.
  if (segments.empty()) return std::nullopt;
  return segments;
}

std::vector<notes::types::SegmentResponse> fallback_segments_from_text(std::string_view text, std::uint64_t duration_ms) {
  const auto trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return {};
  std::vector<std::string> sentences;
  std::string buffer;
  // Going byte by byte does not cut a UTF-8 character: the marks are ASCII, and no byte of a
  // multi-byte character equals an ASCII one.
  for (const char c : trimmed) {
    buffer += c;
    if (c == '.' || c == '!' || c == '?' || c == '\n') {
      const auto sentence = text::trim_white_space(buffer);
      if (!sentence.empty()) sentences.emplace_back(sentence);
      buffer.clear();
    }
  }
  if (const auto rest = text::trim_white_space(buffer); !rest.empty()) sentences.emplace_back(rest);
  if (sentences.empty()) sentences.emplace_back(trimmed);

  double total_weight = 0;
  for (const auto& sentence : sentences) total_weight += static_cast<double>(std::max<std::size_t>(sentence.size(), 1));
  // Allows at least 1200 ms per sentence on average. "Hi. Good morning." with a duration of 1000
  // gives a total of 2400, shared by weights 3 and 13 as 450 and 1950.
  const double total = static_cast<double>(std::max<std::uint64_t>(duration_ms, 1200 * sentences.size()));

  std::vector<notes::types::SegmentResponse> segments;
  std::uint64_t position = 0;
  for (auto& sentence : sentences) {
    const double weight = static_cast<double>(std::max<std::size_t>(sentence.size(), 1));
    const double share = std::round(weight / total_weight * total);
    // The 800 ms floor applies after the sharing, so the last end can pass the total: shares of
    // 450 and 1950 give 0 to 800 and 800 to 2750. The range test comes first because the cast
    // needs it.
    const std::uint64_t duration =
        share >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                        : std::max<std::uint64_t>(static_cast<std::uint64_t>(share), 800);
    const std::uint64_t end = saturating_add(position, duration);
    segments.push_back(notes::types::SegmentResponse{.start_ms = position, .end_ms = end, .text = std::move(sentence)});
    // Each segment starts where the one before ended, so there are no gaps or overlaps.
    position = end;
  }
  return segments;
}

}  // namespace orlix::capture::types
